#pragma once

// Shows the alerts of AlertPanel as modal message boxes (window-modal on
// the window they name).
// Also installs the open presenter (below).
void installWidgetAlertPresenter();

// Shows the non-modal alerts of AlertPanel::open as message boxes that do
// not wait: window-modal on the window they name (shown, not run), the
// message as the box's text, the default button also pressed by Esc when it
// is the only one.
void installWidgetOpenAlertPresenter();
