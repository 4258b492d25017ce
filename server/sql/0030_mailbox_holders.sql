-- The addresses' step again (stored_addresses.h), as this migration's gateway step, since the
-- step of 0028 let an account that already held a mailbox's canonical text keep the mailbox:
-- among the accounts of one mailbox, the one confirmed first, then the one created first, keeps
-- it whatever text each holds, and what points at the mailbox follows it (invitations compare
-- with its text, pending sign-ups move to it). It runs over every stored address, on a
-- database 0028 rewrote as on one that is older.

-- What the step now also lists: an account moved off its mailbox's text (to `moved_to`), and an
-- invitation expired beside a newer pending one to the same mailbox.
ALTER TABLE korvane_meta.address_rewrites
    ADD COLUMN moved_to text,
    DROP CONSTRAINT address_rewrites_outcome_check,
    ADD CONSTRAINT address_rewrites_outcome_check CHECK (outcome IN ('rewritten',
        'kept_mailbox_held', 'kept_unmailable', 'moved_mailbox_held', 'expired_duplicate'));
