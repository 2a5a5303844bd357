#pragma once

class QWidget;

namespace lumo {

// Writes "lumo: first frame" to standard error once the window has painted for the first time.
// Used by the start-up benchmark.
void reportFirstFrame(QWidget& window);

} // namespace lumo
