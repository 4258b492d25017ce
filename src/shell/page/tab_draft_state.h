#pragma once

namespace korvane {

// What a tab may do with the scope of the draft journal it names: the one answer that every
// path touching the scope asks (the write and the removal of the tab's draft, the adoption and
// restore of a waiting draft, its retry, the release when the tab closes, and the head refresh,
// which replaces the package and so the draft's signature). The table of the states and of
// what each path may do in each is in src/sync/README.md.
//
// A tab takes part only while it has a scope; the state says nothing about which scope that is.
class TabDraftState
{
public:
    enum class Stage {
        // Not restored yet (opened before anyone signed in, or its install gave up): nothing
        // claimed and nothing read.
        unrestored,
        // The restore could not read what may wait for the tab (the scope's folder, or a folder
        // a draft of another window may lie in, could not be listed): the tab holds no lease,
        // nothing touches the scope, and the restore is tried again.
        unread,
        // The tab holds its scope's lease and has read it: the draft it installed, or none; or
        // its scope has no folder and the system would not make one, so none waits there and
        // its writes say what fails.
        restored,
    };

    Stage stage() const { return m_stage; }
    bool isRestored() const { return m_stage == Stage::restored; }
    bool isUnread() const { return m_stage == Stage::unread; }
    // The journal holds a draft in the tab's scope that the tab wrote or installed itself.
    bool holdsDraft() const { return m_holdsDraft; }

    // Restore and adopt, and the retry that repeats them: once per tab, again only after the
    // install gave up or the draft could not be read.
    bool mayRestore() const { return m_stage != Stage::restored; }
    // Edits are written into the tab's scope, except over a draft it could not read: they go
    // under a writer of the tab's own beside it (writesBeside).
    bool writesBeside() const { return m_stage == Stage::unread; }
    // A removal takes away only a draft the tab wrote or installed, never one it did not read.
    bool mayRemove() const { return m_stage != Stage::unread && m_holdsDraft; }
    // The release of the lease at the tab's close, which drops the scope's folder once it holds
    // no draft: only a tab that may hold the lease, never over an unread draft.
    bool mayRelease() const { return m_stage != Stage::unread; }
    // The retry timer keeps coming back for the tab.
    bool awaitsRetry() const { return m_stage == Stage::unread; }

    // The restore claimed the scope and read it.
    void restored() { m_stage = Stage::restored; }
    // The restore could not read: nothing is claimed, and the tab holds no draft of the scope.
    void couldNotRead()
    {
        m_stage = Stage::unread;
        m_holdsDraft = false;
    }
    // The install of the read draft gave up: the restore may run again.
    void installGaveUp()
    {
        m_stage = Stage::unrestored;
        m_holdsDraft = false;
    }
    // The tab took a writer of its own beside a draft it could not read: a scope that nothing
    // was written to yet, so there is nothing left to read.
    void movedBeside()
    {
        m_stage = Stage::restored;
        m_holdsDraft = false;
    }
    // The tab wrote its draft, or installed the one it read (which is its own from then on).
    void wroteDraft() { m_holdsDraft = true; }
    // The tab's removal record was written.
    void removedDraft() { m_holdsDraft = false; }

    bool operator==(const TabDraftState &) const = default;

private:
    Stage m_stage = Stage::unrestored;
    bool m_holdsDraft = false;
};

} // namespace korvane
