// The narrow channel through which study commands talk to the user: message boxes, the tool window's
// minimising while the user works in the drawing, and letting pending events run in long loops.
#pragma once

#include <string>
#include <vector>

namespace tovi {

// Caption of every message box.
inline constexpr const char* kApplicationTitle = "Tovi日影 2021～2023";
// Caption of the tool window.
inline constexpr const char* kWindowCaption = "Tovi日影 2023.02.09 Beta";

class UserInterface {
 public:
  virtual ~UserInterface() = default;
  // A modal box with an OK button, captioned kApplicationTitle.
  virtual void MessageBox(const std::string& text) = 0;
  // The same box asked by the drawing window (a file that would not open, say): owned by that window.
  virtual void DrawingMessageBox(const std::string& text) { MessageBox(text); }
  // The same with a caption of its own (the DXF reader's reports); where captions are not shown, only
  // the text counts.
  virtual void CaptionedMessageBox(const std::string& caption, const std::string& text) {
    (void)caption;
    MessageBox(text);
  }
  virtual void MinimizeToolWindow() = 0;
  virtual void RestoreToolWindow() = 0;
  virtual bool IsMinimized() const = 0;
  // Lets pending window events run once, so a stop button can clear the run flag.
  virtual void ProcessEvents() = 0;
  virtual void Sleep(int ms) = 0;
};

// For tests and headless runs: remembers what it was asked and never waits.
class RecordingUserInterface : public UserInterface {
 public:
  void MessageBox(const std::string& text) override { messages.push_back(text); }
  void MinimizeToolWindow() override {
    minimized = true;
    ++minimizeCount;
  }
  void RestoreToolWindow() override {
    minimized = false;
    ++restoreCount;
  }
  bool IsMinimized() const override { return minimized; }
  void ProcessEvents() override { ++processEventsCount; }
  void Sleep(int ms) override { sleptMs += ms; }

  std::vector<std::string> messages;
  bool minimized = false;
  int minimizeCount = 0;
  int restoreCount = 0;
  int processEventsCount = 0;
  long long sleptMs = 0;
};

}  // namespace tovi
