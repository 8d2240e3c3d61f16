// SPDX-License-Identifier: GPL-3.0-or-later
// Test seam of the window toolkit: once enabled, message boxes and file dialogs are never shown
// and links never start a browser. Answers come from queues filled by the test, and everything
// the program asked for is recorded. The seam also reports every progress position as it is set.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Dialogs.h"

class TProgressBar;

namespace UiTestSeam {

struct ShownMessage {
    std::string Text;
    TMsgDlgType Type = mtInformation;
    TMsgDlgButtons Buttons = mbOK;
    // The button Enter would have pressed.
    TModalResult Default = mrNone;
    TModalResult Answer = mrNone;
    // False when no answer was queued and the box got its escape button.
    bool Answered = false;
    // The title of the window the box belongs to (is centred on); empty when it has none.
    std::string OwnerTitle;
};

struct FileDialogRequest {
    bool Save = false;
    std::string InitialDir;
    std::string Filter;
    std::string Title;
    bool ConfirmOverwrite = false;
    // The name the dialog proposes (selected when it opens); empty for none.
    std::string ProposedName;
};

// A desktop notification the program sent.
struct SentNotification {
    std::string Summary;
    std::string Body;
};

void Enable();
void Disable();
bool Enabled();
// Clears the queues and the records.
void Reset();

// Answers the next message box.
void QueueMessageAnswer(TModalResult Answer);
// Answers the next file dialog with a file name, or with a cancel (std::nullopt).
void QueueFileDialogAnswer(std::optional<std::string> FileName);

std::vector<ShownMessage> TakeMessages();
std::vector<FileDialogRequest> TakeFileDialogs();
std::vector<std::string> TakeOpenedUrls();
std::vector<SentNotification> TakeNotifications();

// Called on the thread that sets a progress bar's position, before the position is handed to
// the window thread. Pass an empty function to remove it.
using ProgressObserver = std::function<void(const TProgressBar& Bar, int Position)>;
void SetProgressObserver(ProgressObserver Observer);

}  // namespace UiTestSeam

// Used by the toolkit itself.
namespace UiTestSeamInternal {
bool AnswerMessage(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons, TModalResult Default,
                   TModalResult Escape, const std::string& OwnerTitle, TModalResult& Answer);
bool RecordNotification(const std::string& Summary, const std::string& Body);
bool AnswerFileDialog(const UiTestSeam::FileDialogRequest& Request, std::optional<std::string>& FileName);
bool RecordUrl(const std::string& Url);
void NotifyProgress(const TProgressBar& Bar, int Position);
}  // namespace UiTestSeamInternal
