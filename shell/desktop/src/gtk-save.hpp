#pragma once
// The report save service's GTK parts: the native save dialog and the worker for the write.

#include <gtk/gtk.h>

#include "kirav/shell/report-save.hpp"

namespace kirav::shell {

// GtkFileChooserNative on the main thread, attached to `parent`, modal, one filter "PDF",
// overwrite confirmation on.
class GtkSaveDialog : public SaveDialog {
 public:
  explicit GtkSaveDialog(GtkWindow* parent) : parent_(parent) {}
  void show(const std::string& suggestedName, std::function<void(DialogChoice)> done) override;

 private:
  GtkWindow* parent_;
};

// GLib's worker threads (GTask); `then` runs back on the main context.
class GTaskRunner : public BlockingRunner {
 public:
  void run(std::function<void()> work, std::function<void()> then) override;
};

}  // namespace kirav::shell
