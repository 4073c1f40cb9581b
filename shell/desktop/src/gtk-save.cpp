/*
 * Runs the native save dialog and background file work, reporting back through callbacks. Each
 * request is boxed in a heap job because GLib passes a single pointer: the dialog's response
 * handler frees its job, while a GTask owns and frees the other.
 */
#include "gtk-save.hpp"

#include "guarded.hpp"

#include <memory>

namespace kirav::shell {
namespace {

struct DialogJob {
  std::function<void(DialogChoice)> done;
};

void onDialogResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Takes ownership at once, so the job is freed on every way out, including a throw from done.
  std::unique_ptr<DialogJob> job(static_cast<DialogJob*>(data));
  DialogChoice choice;
  if (response == GTK_RESPONSE_ACCEPT) {
    choice.kind = DialogChoice::Kind::Chosen;
    GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
    // A choice that is no local file (a remote location) has no path and fails later.
    if (file) {
      if (char* path = g_file_get_path(file)) {
        choice.path = path;
        g_free(path);
      }
      g_object_unref(file);
    }
  } else if (response == GTK_RESPONSE_CANCEL || response == GTK_RESPONSE_DELETE_EVENT) {
    choice.kind = DialogChoice::Kind::Cancelled;
  } else {
    choice.kind = DialogChoice::Kind::Failed;
  }
  // Drops the reference show created; the dialog must not be used after this.
  g_object_unref(dialog);
  job->done(std::move(choice));
}

struct RunnerJob {
  std::function<void()> work;
  std::function<void()> then;
};

void runnerThread(GTask* task, gpointer, gpointer data, GCancellable*) {
  desktop::guarded(
      "file write", [data] { static_cast<RunnerJob*>(data)->work(); }, [] {});
  // Reached even when work threw, so then still runs. It receives no result and cannot tell
  // success from failure by itself.
  g_task_return_boolean(task, TRUE);
}

void runnerDone(GObject*, GAsyncResult* result, gpointer) {
  // Borrowed: the task's destroy callback deletes it.
  auto* job = static_cast<RunnerJob*>(g_task_get_task_data(G_TASK(result)));
  job->then();
}

}  // namespace

void GtkSaveDialog::show(const std::string& suggestedName, std::function<void(DialogChoice)> done) {
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new("Save report", parent_, GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  // Here done runs before show returns; otherwise it runs later, from the response.
  if (!dialog) return done({DialogChoice::Kind::Failed, {}});
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  gtk_file_chooser_set_current_name(chooser, suggestedName.c_str());
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, "PDF");
  // Matches report.pdf and REPORT.PDF, but not report.pdf.txt.
  gtk_file_filter_add_pattern(filter, "*.[Pp][Dd][Ff]");
  gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(&desktop::Guarded<&onDialogResponse>::call),
                   new DialogJob{std::move(done)});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

void GTaskRunner::run(std::function<void()> work, std::function<void()> then) {
  GTask* task = g_task_new(nullptr, nullptr, &desktop::Guarded<&runnerDone>::call, nullptr);
  g_task_set_task_data(task, new RunnerJob{std::move(work), std::move(then)},
                       [](gpointer p) { delete static_cast<RunnerJob*>(p); });
  g_task_run_in_thread(task, runnerThread);
  // The running task keeps its own reference until runnerDone has been called.
  g_object_unref(task);
}

}  // namespace kirav::shell
