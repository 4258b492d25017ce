#pragma once

#include "home/home_screen_seams.h"

#include <memory>

namespace korvane {

class KorvaneViewerPage;

// The home screen's inbox card over the cloud inbox of the page's window: the card stands for
// the inbox's source projects and counts its photos; nothing before the window is made, or
// without the cloud inbox.
std::shared_ptr<HomeInboxGrouping> homeWindowInbox(const KorvaneViewerPage &page);

} // namespace korvane
