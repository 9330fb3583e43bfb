#pragma once

namespace dorvatak::gtk {

// Whether the machine has a GPU render node (/dev/dri/renderD*) the engine could draw with.
bool has_render_node();

// Chooses how the engine's frames reach the window, before anything of the engine or the
// toolkit runs (and so before any thread that could read the environment). Without a
// render node the web process paints with the CPU either way, and the engine's DMA-BUF
// path would only make the UI process load a software GL stack (Mesa's llvmpipe and LLVM,
// a third of a start's own time here) to show frames it could take as shared memory; so
// there the engine is told to use shared memory. A choice the user made in the environment
// stands.
void choose_render_path();

}  // namespace dorvatak::gtk
