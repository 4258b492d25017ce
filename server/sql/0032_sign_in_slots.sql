-- A refused sign-in checks at most three passwords, whatever accounts one mailbox gathered: an
-- earlier server took any text at sign-up, so one mailbox may have many moved accounts, and
-- trying each of them made every refusal, for any address, cost one check more per account.
-- The mailbox reaches its keeper and one moved account; every other moved account signs in with
-- the text it holds, which its letter names and which is the text it signed in with before the
-- upgrade.

-- How many accounts a sign-in tries, the same for every address: the account stored under the
-- typed text or the mailbox's keeper, and, where any mailbox has moved accounts, one more.
CREATE OR REPLACE FUNCTION auth.sign_in_slots() RETURNS integer
    LANGUAGE sql STABLE
    AS $$ SELECT CASE WHEN EXISTS (SELECT FROM auth.moved_accounts) THEN 2 ELSE 1 END $$;

-- The accounts a sign-in tries, in order: the one stored under exactly the typed text (as every
-- sign-in found it first before, so the text an account holds always reaches it first), the one
-- that keeps the mailbox the text names, then the one moved account the mailbox reaches: of the
-- confirmed ones (only they sign in where addresses are confirmed), the one moved off the
-- mailbox's own text, which it signed in with before (any other kept its own text), else the one
-- confirmed first. At most sign_in_slots() of them.
CREATE OR REPLACE FUNCTION auth.sign_in_accounts(p_email text, p_mailbox text) RETURNS auth.users[]
    LANGUAGE sql STABLE
    AS $$
        WITH tried AS (
            SELECT u.id, 0 AS rank FROM auth.users u WHERE lower(u.email) = lower(btrim(p_email))
            UNION ALL
            SELECT u.id, 1 FROM auth.users u WHERE lower(u.email) = p_mailbox
            UNION ALL
            (SELECT m.user_id, 2 FROM auth.moved_accounts m JOIN auth.users u ON u.id = m.user_id
              WHERE m.mailbox = p_mailbox
              ORDER BY u.confirmed_at IS NULL, u.email = m.former_email, u.confirmed_at,
                       u.created_at, u.id
              LIMIT 1)),
        firsts AS (SELECT id, min(rank) AS rank FROM tried GROUP BY id)
        SELECT ARRAY(SELECT u FROM firsts f JOIN auth.users u ON u.id = f.id
                      ORDER BY f.rank, u.confirmed_at NULLS LAST, u.created_at, u.id
                      LIMIT auth.sign_in_slots())
    $$;
