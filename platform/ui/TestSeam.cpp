// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ui/TestSeam.h"

#include <deque>
#include <memory>
#include <mutex>
#include <utility>

namespace {

struct SeamState {
    std::mutex Lock;
    bool Enabled = false;
    std::deque<TModalResult> MessageAnswers;
    std::deque<std::optional<std::string>> FileAnswers;
    std::vector<UiTestSeam::ShownMessage> Messages;
    std::vector<UiTestSeam::FileDialogRequest> FileDialogs;
    std::vector<std::string> Urls;
    std::vector<UiTestSeam::SentNotification> Notifications;
    std::shared_ptr<UiTestSeam::ProgressObserver> Observer;
};

// Built on first use. The mutex is not recursive, so a function holding it must not call another
// one that locks it.
SeamState& State() {
    static SeamState state;
    return state;
}

}  // namespace

namespace UiTestSeam {

void Enable() {
    std::lock_guard<std::mutex> lock(State().Lock);
    State().Enabled = true;
}

// Queued answers and records stay in place; Reset clears those, but leaves the enabled flag alone.
void Disable() {
    std::lock_guard<std::mutex> lock(State().Lock);
    State().Enabled = false;
}

bool Enabled() {
    std::lock_guard<std::mutex> lock(State().Lock);
    return State().Enabled;
}

void Reset() {
    std::lock_guard<std::mutex> lock(State().Lock);
    State().MessageAnswers.clear();
    State().FileAnswers.clear();
    State().Messages.clear();
    State().FileDialogs.clear();
    State().Urls.clear();
    State().Notifications.clear();
    State().Observer.reset();
}

void QueueMessageAnswer(TModalResult Answer) {
    std::lock_guard<std::mutex> lock(State().Lock);
    State().MessageAnswers.push_back(Answer);
}

// An empty optional stands for a cancelled dialog.
void QueueFileDialogAnswer(std::optional<std::string> FileName) {
    std::lock_guard<std::mutex> lock(State().Lock);
    State().FileAnswers.push_back(std::move(FileName));
}

std::vector<ShownMessage> TakeMessages() {
    std::lock_guard<std::mutex> lock(State().Lock);
    // Hands over the records and leaves an empty list, so each message is returned once.
    return std::exchange(State().Messages, {});
}

std::vector<FileDialogRequest> TakeFileDialogs() {
    std::lock_guard<std::mutex> lock(State().Lock);
    return std::exchange(State().FileDialogs, {});
}

std::vector<std::string> TakeOpenedUrls() {
    std::lock_guard<std::mutex> lock(State().Lock);
    return std::exchange(State().Urls, {});
}

std::vector<SentNotification> TakeNotifications() {
    std::lock_guard<std::mutex> lock(State().Lock);
    return std::exchange(State().Notifications, {});
}

void SetProgressObserver(ProgressObserver Observer) {
    std::lock_guard<std::mutex> lock(State().Lock);
    if (Observer)
        State().Observer = std::make_shared<ProgressObserver>(std::move(Observer));
    else
        State().Observer.reset();
}

}  // namespace UiTestSeam

namespace UiTestSeamInternal {

bool AnswerMessage(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons, TModalResult Default,
                   TModalResult Escape, const std::string& OwnerTitle, TModalResult& Answer) {
    std::lock_guard<std::mutex> lock(State().Lock);
    if (!State().Enabled)
        return false;
    UiTestSeam::ShownMessage m;
    m.Text = Text;
    m.Type = Type;
    m.Buttons = Buttons;
    m.Default = Default;
    m.Answer = Escape;
    m.OwnerTitle = OwnerTitle;
    if (!State().MessageAnswers.empty()) {
        m.Answer = State().MessageAnswers.front();
        m.Answered = true;
        State().MessageAnswers.pop_front();
    }
    State().Messages.push_back(m);
    Answer = m.Answer;
    return true;
}

bool AnswerFileDialog(const UiTestSeam::FileDialogRequest& Request, std::optional<std::string>& FileName) {
    std::lock_guard<std::mutex> lock(State().Lock);
    if (!State().Enabled)
        return false;
    State().FileDialogs.push_back(Request);
    // Without a queued answer the name stays unset, which TOpenDialog::Execute treats as a cancel.
    FileName.reset();
    if (!State().FileAnswers.empty()) {
        FileName = State().FileAnswers.front();
        State().FileAnswers.pop_front();
    }
    return true;
}

bool RecordNotification(const std::string& Summary, const std::string& Body) {
    std::lock_guard<std::mutex> lock(State().Lock);
    if (!State().Enabled)
        return false;
    State().Notifications.push_back({Summary, Body});
    return true;
}

bool RecordUrl(const std::string& Url) {
    std::lock_guard<std::mutex> lock(State().Lock);
    if (!State().Enabled)
        return false;
    State().Urls.push_back(Url);
    return true;
}

// Runs whether or not the seam is enabled.
void NotifyProgress(const TProgressBar& Bar, int Position) {
    std::shared_ptr<UiTestSeam::ProgressObserver> observer;
    {
        std::lock_guard<std::mutex> lock(State().Lock);
        // Copying the pointer keeps the observer alive if another thread replaces it meanwhile.
        // The call is made after the lock is released, so an observer may use the seam's functions
        // without deadlock.
        observer = State().Observer;
    }
    if (observer)
        (*observer)(Bar, Position);
}

}  // namespace UiTestSeamInternal
