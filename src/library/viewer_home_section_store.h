#pragma once

#include "base/mutation_queue.h"
#include "library/name_order/viewer_home_section_preferences.h"
#include "shell/page/page_stores.h"

#include <QFuture>
#include <QString>

#include <optional>

namespace korvane {

// The home sections' preferences per account: one file per scope in its folder, the scope
// being the SHA-256 of ["<channel>", account id or null], so signed out and every account
// keep their own, and a file copied from another scope is refused. Saving sets the old file
// aside as ".bak" while the new one takes its name, so a failed save leaves it readable;
// loading tries the file, then the backup, then gives the defaults. Saves run one at a time
// through the store's mutation queue; a load waits for the saves asked before it.
class ViewerHomeSectionStore : public PageHomeSectionStore
{
public:
    // A preference file is a few hundred bytes; a larger one is not read.
    static constexpr qint64 kMaximumFileBytes = 4096;

    ViewerHomeSectionStore(QString folder, QString channel);
    ~ViewerHomeSectionStore() override;

    const QString &folder() const { return m_folder; }
    QString scopeOf(const std::optional<QString> &accountId) const;
    QString fileOf(const std::optional<QString> &accountId) const;

    QFuture<ViewerHomeSectionPreferences> load(const std::optional<QString> &accountId) override;
    // Completes when this write has ended, or fails with its failure.
    QFuture<void> save(const std::optional<QString> &accountId,
        const ViewerHomeSectionPreferences &preferences) override;

private:
    QString m_folder;
    QString m_channel;
    MutationQueue m_mutations;
};

} // namespace korvane
