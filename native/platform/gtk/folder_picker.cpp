/*
 * Lets a worker thread ask the user for a folder and block until the dialog is answered. A
 * heap-allocated job carries the promise to the GTK thread, where the dialog is built and shown;
 * the response handler fulfils the promise, which wakes the worker, and frees both dialog and job.
 */
#include "gtk/folder_picker.hpp"

#include "core/error.hpp"
#include "gtk/ui_thread.hpp"

#include <gtk/gtk.h>

#include <future>
#include <memory>

namespace korvel::gtk {
namespace {

struct PickJob {
  std::promise<std::optional<std::string>> answer;
  GtkFileChooserNative* dialog = nullptr;
};

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  auto* job = static_cast<PickJob*>(data);
  // Stays empty on cancel, and also when an accepted choice has no local file name.
  std::optional<std::string> picked;
  if (response == GTK_RESPONSE_ACCEPT) {
    if (char* f = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
      picked = f;
      g_free(f);
    }
  }
  job->answer.set_value(std::move(picked));
  g_object_unref(dialog);
  delete job;
}

} // namespace

std::optional<std::string> NativeFolderPicker::pick_folder(const std::string& title,
                                                           const std::optional<std::string>& start_dir) {
  // Waiting here on the GTK thread would deadlock, since the posted task that shows the dialog
  // could then never run.
  if (on_ui_thread()) throw Error("the folder picker cannot be opened from the UI thread");
  auto* job = new PickJob;
  auto result = job->answer.get_future();
  // The dialog is created and run by the GTK thread; it never waits for us.
  post_to_ui([this, job, title, start_dir] {
    GtkWindow* parent = parent_ ? parent_() : nullptr;
    job->dialog =
        gtk_file_chooser_native_new(title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Select", "_Cancel");
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(job->dialog), TRUE);
    if (start_dir) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(job->dialog), start_dir->c_str());
    g_signal_connect(job->dialog, "response", G_CALLBACK(on_response), job);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(job->dialog));
  });
  return result.get();
}

} // namespace korvel::gtk
