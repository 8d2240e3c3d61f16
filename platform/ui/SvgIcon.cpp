// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/SvgIcon.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <memory>

namespace {

class SvgIconEngine : public QIconEngine {
public:
    explicit SvgIconEngine(const QString& resource)
        : fResource(resource), fRenderer(std::make_shared<QSvgRenderer>(resource)) {}

    // The copy shares the parsed renderer through the shared pointer, so cloning does not load the
    // resource again.
    QIconEngine* clone() const override { return new SvgIconEngine(*this); }
    QString key() const override { return QStringLiteral("lockvane-svg"); }
    bool isNull() override { return !fRenderer->isValid(); }
    QString iconName() override { return fResource; }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {QSize(16, 16), QSize(24, 24),   QSize(32, 32),  QSize(48, 48),
                QSize(64, 64), QSize(128, 128), QSize(256, 256)};
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override {
        return QPixmap::fromImage(Render(size, mode));
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        // Renders in device pixels: a 24 by 24 rectangle at ratio 1.5 gives a 36 by 36 image,
        // which then fills the rectangle without being enlarged.
        QImage image = Render(rect.size() * dpr, mode);
        image.setDevicePixelRatio(dpr);
        painter->drawImage(rect, image);
    }

private:
    QImage Render(const QSize& size, QIcon::Mode mode) const {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        if (size.isEmpty() || !fRenderer->isValid())
            return image;
        {
            // The inner scope ends this painter before the loop below edits the pixels directly.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            fRenderer->render(&p, QRectF(QPointF(0, 0), QSizeF(size)));
        }
        if (mode == QIcon::Disabled) {
            // Grey, lighter and faded: unmistakably unavailable on light and dark themes alike.
            for (int y = 0; y < image.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                for (int x = 0; x < image.width(); ++x) {
                    const QRgb px = line[x];
                    const int a = qAlpha(px);
                    // Skipping transparent pixels also avoids dividing by a zero alpha.
                    if (a == 0)
                        continue;
                    // Work on the un-premultiplied colour.
                    const int r = qRed(px) * 255 / a, g = qGreen(px) * 255 / a, b = qBlue(px) * 255 / a;
                    // The weights add up to 32, so white stays 255. Opaque black gives grey 0,
                    // light 128 and alpha 114, stored as 57 after multiplying by alpha again, as
                    // the premultiplied format requires.
                    const int grey = (r * 11 + g * 16 + b * 5) / 32;
                    const int light = 128 + grey / 2;
                    const int na = a * 45 / 100;
                    line[x] = qRgba(light * na / 255, light * na / 255, light * na / 255, na);
                }
            }
        }
        return image;
    }

    QString fResource;
    std::shared_ptr<QSvgRenderer> fRenderer;
};

}  // namespace

// The returned icon owns the engine and deletes it.
QIcon SvgIcon(const QString& Resource) {
    return QIcon(new SvgIconEngine(Resource));
}
