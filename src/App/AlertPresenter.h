#pragma once

// Shows the alerts of AlertPanel as modal message boxes (window-modal on
// the window they name).
void installWidgetAlertPresenter();
