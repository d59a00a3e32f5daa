#pragma once
// The native folder picker: a GtkFileChooserNative (a portal dialog where the desktop
// offers one) shown by the GTK thread, while the calling worker waits for the answer.
#include "core/ports.hpp"

#include <functional>

typedef struct _GtkWindow GtkWindow;

namespace korvel::gtk {

class NativeFolderPicker : public FolderPicker {
public:
  // `parent` answers the window the dialog belongs to (may answer nullptr).
  explicit NativeFolderPicker(std::function<GtkWindow*()> parent) : parent_(std::move(parent)) {}
  std::optional<std::string> pick_folder(const std::string& title,
                                         const std::optional<std::string>& start_dir) override;

private:
  std::function<GtkWindow*()> parent_;
};

} // namespace korvel::gtk
