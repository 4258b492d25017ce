#pragma once

#include "home/home_screen_seams.h"

#include <memory>

namespace korvane {

class KorvaneViewerPage;

// The home screen's inbox card over the cloud inbox of the page's window, as the page's listing
// judges it (CloudInboxFacts): the card stands for the grouped inbox projects, which leave the
// list of cards, and shows the inbox's photos; nothing before the window is made, or without
// the cloud inbox.
std::shared_ptr<HomeInboxGrouping> homeWindowInbox(const KorvaneViewerPage &page);

} // namespace korvane
