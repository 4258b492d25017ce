#pragma once

#include "icon_catalog_fixture.h"
#include "markers/icon_catalog/tarnel_icon_catalog_controller.h"
#include "markers/icon_catalog/tarnel_icon_catalog_pictures.h"
#include "markers/icon_catalog/tarnel_icon_catalog_scope.h"

#include <gtest/gtest.h>

namespace korvane::testing {

// A house drawn in one filled shape: catalog artwork that reads well in the gallery.
inline QString houseSvg()
{
    return QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">"
                          "<path d=\"M12 3l9 8h-3v9h-5v-6h-2v6h-5v-9h-3z\"/></svg>");
}

// A controller with a catalog installed through a fake transport, published by a scope the
// test puts its widgets into.
struct InstalledIconCatalog
{
    explicit InstalledIconCatalog(
        const QList<CatalogIcon> &icons, const QStringList &tombstones = {})
    {
        auto owned = std::make_unique<FakeIconTransport>();
        transport = owned.get();
        controller = std::make_unique<TarnelIconCatalogController>(std::move(owned), std::nullopt);
        QFuture<bool> done = controller->refresh();
        waitUntil([&] { return !transport->requests.isEmpty(); });
        transport->answer(TarnelIconCatalogRead::document(catalogBytes(1, icons, tombstones)));
        EXPECT_TRUE(resultOf(done));
        QObject::connect(
            controller->pictures(), &TarnelIconPictureCache::changed, [this] { ++pictureEvents; });
    }

    // Runs the event loop until the pictures asked for so far are decoded.
    void decodePictures()
    {
        const int before = pictureEvents;
        waitUntil([&] { return pictureEvents > before; });
    }

    // A scope publishing this catalog around `child`.
    std::unique_ptr<TarnelIconCatalogScope> scope(QWidget *child)
    {
        auto published = std::make_unique<TarnelIconCatalogScope>(child);
        published->setController(controller.get());
        return published;
    }

    FakeIconTransport *transport = nullptr;
    std::unique_ptr<TarnelIconCatalogController> controller;
    int pictureEvents = 0;
};

} // namespace korvane::testing
