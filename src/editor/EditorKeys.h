#pragma once

#include <optional>

namespace editor {

// The keys of the editor window that no control handled.
enum class Key { tab, left, right, down, up, other };

// The fixed step an arrow key moves the editor's date by, in seconds (not calendar arithmetic: 30 days
// is always 2592000 s). Nothing for Tab and every other key.
std::optional<double> arrowStep(Key key, bool shift);

// Commands of the editor's text view the controller may take over.
enum class TextCommand { insertTab, insertTabIgnoringFieldEditor, other };

} // namespace editor
