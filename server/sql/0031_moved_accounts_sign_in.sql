-- An account that gave its mailbox up to another (the addresses' step of 0030, stored_addresses.h)
-- still signs in with that mailbox, in any form that names it, and its own password; its holder
-- is told so once by letter. A refused sign-in costs the same whether or not the address has an
-- account, also once the bcrypt cost changed: each password check costs what one at the highest
-- cost of a stored hash costs, and a sign-in stores its password again at the current cost.

-- How much a bcrypt hash costs to check: its cost field ("$2a$10$…"), for an index. Every role
-- that writes a row computes it, so it stays executable by all (it reads nothing).
CREATE FUNCTION auth.bcrypt_cost_of(p_hash text) RETURNS integer
    LANGUAGE sql IMMUTABLE
    AS $$ SELECT CASE WHEN p_hash ~ '^\$2[abxy]\$[0-9]{2}\$' THEN substr(p_hash, 5, 2)::integer END $$;
GRANT EXECUTE ON FUNCTION auth.bcrypt_cost_of(text) TO PUBLIC;
CREATE INDEX users_password_cost_idx ON auth.users (auth.bcrypt_cost_of(password_hash));
CREATE INDEX email_confirmations_password_cost_idx
    ON auth.email_confirmations (auth.bcrypt_cost_of(password_hash));

-- The cost every password check costs: the highest of the stored hashes a sign-in or a
-- confirmation may check (the current setting where none is stored). After a change of the
-- setting it stays that of the hashes stored before until a hash of the new cost is stored.
CREATE FUNCTION auth.password_reference_cost() RETURNS integer
    LANGUAGE sql STABLE
    AS $$
        SELECT coalesce(greatest(
                   (SELECT max(auth.bcrypt_cost_of(password_hash)) FROM auth.users),
                   (SELECT max(auth.bcrypt_cost_of(password_hash)) FROM auth.email_confirmations)),
               (SELECT bcrypt_cost FROM auth.settings))
    $$;

-- Whether the password is the one of the hash, at the work of one check at p_cost whatever the
-- hash's own cost: a refused check of a cheaper hash is followed by hashing at its cost, its cost
-- + 1, … p_cost - 1 (2^c + 2^c + 2^(c+1) + … + 2^(p-1) = 2^p), and no hash is one hashing at
-- p_cost. A match answers at once: its time tells nothing a session does not.
CREATE FUNCTION auth.password_matches(p_hash text, p_password text, p_cost integer)
    RETURNS boolean
    LANGUAGE plpgsql
    SET search_path = pg_catalog, korvane_crypto
    AS $$
DECLARE
    v_cost integer := least(coalesce(auth.bcrypt_cost_of(p_hash), p_cost), p_cost);
BEGIN
    IF p_hash IS NULL THEN
        PERFORM crypt(coalesce(p_password, ''), gen_salt('bf', p_cost));
        RETURN false;
    END IF;
    IF p_hash = crypt(coalesce(p_password, ''), p_hash) THEN
        RETURN true;
    END IF;
    FOR v_pad IN v_cost .. p_cost - 1 LOOP
        PERFORM crypt(coalesce(p_password, ''), gen_salt('bf', v_pad));
    END LOOP;
    RETURN false;
END
$$;

-- A confirmation form's checks cost the same way.
CREATE OR REPLACE FUNCTION auth.password_matches(p_hash text, p_password text) RETURNS boolean
    LANGUAGE sql
    AS $$ SELECT auth.password_matches(p_hash, p_password, auth.password_reference_cost()) $$;

-- The accounts of a mailbox other than the one that keeps it: each with the mailbox, which it
-- signs in with after that one, and the text it held before the step.
CREATE TABLE auth.moved_accounts (
    user_id uuid PRIMARY KEY REFERENCES auth.users ON DELETE CASCADE,
    mailbox text NOT NULL,
    former_email text NOT NULL,
    recorded_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX moved_accounts_mailbox_idx ON auth.moved_accounts (mailbox);
GRANT SELECT ON auth.moved_accounts TO korvane_gateway;

-- From what the step listed (its last outcome for each account): the accounts it moved off
-- their mailbox's text or left in another form of it, and that do not keep it now.
INSERT INTO auth.moved_accounts (user_id, mailbox, former_email)
    SELECT r.row_id, r.mailbox, r.stored
      FROM (SELECT DISTINCT ON (row_id) row_id, mailbox, stored, outcome
              FROM korvane_meta.address_rewrites
             WHERE source = 'auth.users'
             ORDER BY row_id, id DESC) r
      JOIN auth.users u ON u.id = r.row_id
     WHERE r.outcome IN ('moved_mailbox_held', 'kept_mailbox_held') AND r.mailbox IS NOT NULL
       AND lower(u.email) <> r.mailbox;

-- Each such account that proved its address is told once, at the mailbox, what changed and how
-- it signs in.
INSERT INTO auth.mail_outbox (user_id, recipient, subject, body)
    SELECT u.id, m.mailbox, 'Prijava v vaš drugi račun Korvane s tem naslovom',
           E'Pozdravljeni,\n\ns tem e-poštnim naslovom je v aplikaciji Korvane potrjenih več '
           || E'računov. Ob posodobitvi strežnika je naslov ostal računu, ki je bil potrjen prvi: '
           || E'nanj prihajajo povabila ekip in sporočila za ta naslov. Račun, ustvarjen '
           || to_char(u.created_at AT TIME ZONE 'UTC', 'DD.MM.YYYY')
           || CASE WHEN m.former_email = u.email THEN ', je shranjen kot »' || u.email || '«'
                   ELSE ', je bil shranjen kot »' || m.former_email || '«, zdaj pa je shranjen kot »'
                        || u.email || '«' END
           || E'.\n\nV ta račun se še naprej prijavite s tem e-poštnim naslovom (v katerem koli '
           || E'zapisu) in njegovim geslom. Če ima isto geslo kot račun, ki mu je naslov ostal, '
           || E'se s tem naslovom odpre tisti; v ta račun se tedaj prijavite z zapisom »'
           || u.email || E'«. Projekti, ekipe in vse drugo ostajajo v obeh računih, kot so bili.\n'
      FROM auth.moved_accounts m JOIN auth.users u ON u.id = m.user_id
     WHERE u.confirmed_at IS NOT NULL
     ORDER BY u.created_at, u.id;

-- How many accounts a sign-in tries, the same for every address: one more than the most moved
-- accounts of one mailbox.
CREATE FUNCTION auth.sign_in_slots() RETURNS integer
    LANGUAGE sql STABLE
    AS $$
        SELECT 1 + coalesce(max(c.accounts), 0)::integer
          FROM (SELECT count(*) AS accounts FROM auth.moved_accounts GROUP BY mailbox) c
    $$;

-- The accounts a sign-in tries, in order: the one stored under exactly the typed text (as every
-- sign-in found it first before, so the text an account holds always reaches it first), the one
-- that keeps the mailbox the text names, then the mailbox's moved accounts, the one confirmed
-- first first. At most sign_in_slots() of them.
CREATE FUNCTION auth.sign_in_accounts(p_email text, p_mailbox text) RETURNS auth.users[]
    LANGUAGE sql STABLE
    AS $$
        WITH tried AS (
            SELECT u.id, 0 AS rank FROM auth.users u WHERE lower(u.email) = lower(btrim(p_email))
            UNION ALL
            SELECT u.id, 1 FROM auth.users u WHERE lower(u.email) = p_mailbox
            UNION ALL
            SELECT m.user_id, 2 FROM auth.moved_accounts m WHERE m.mailbox = p_mailbox),
        firsts AS (SELECT id, min(rank) AS rank FROM tried GROUP BY id)
        SELECT ARRAY(SELECT u FROM firsts f JOIN auth.users u ON u.id = f.id
                      ORDER BY f.rank, u.confirmed_at NULLS LAST, u.created_at, u.id
                      LIMIT auth.sign_in_slots())
    $$;

-- Sign-in: the accounts sign_in_accounts gives, each checked with its password where it is a
-- confirmed account's (or any account's where sign-up opens a session at once), the first whose
-- password it is signs in and has it stored again at the current cost where its hash has
-- another; then, as before, a password of the newest sign-up the asking client made of the
-- address is told to confirm the address first. A refusal always checks sign_in_slots() + 1
-- passwords, each at password_reference_cost(), so neither its answer nor its time tells which
-- accounts exist.
CREATE OR REPLACE FUNCTION auth.password_grant(p_email text, p_mailbox text, p_password text,
                                               p_access_hash text, p_refresh_hash text,
                                               p_client text)
    RETURNS jsonb
    LANGUAGE plpgsql
    SET search_path = pg_catalog, korvane_crypto
    AS $$
DECLARE
    v_settings auth.settings;
    v_cost integer := auth.password_reference_cost();
    v_accounts auth.users[] := auth.sign_in_accounts(p_email, p_mailbox);
    v_user auth.users;
    v_hash text;
BEGIN
    SELECT * INTO v_settings FROM auth.settings;
    FOR v_slot IN 1 .. auth.sign_in_slots() LOOP
        v_user := v_accounts[v_slot];
        v_hash := NULL;
        IF v_user.confirmed_at IS NOT NULL OR NOT v_settings.confirm_email THEN
            v_hash := v_user.password_hash;
        END IF;
        IF auth.password_matches(v_hash, p_password, v_cost) THEN
            IF auth.is_banned(v_user) THEN
                RETURN auth.failure(400, 'user_banned', 'User is banned');
            END IF;
            IF auth.bcrypt_cost_of(v_hash) IS DISTINCT FROM v_settings.bcrypt_cost THEN
                UPDATE auth.users
                   SET password_hash = crypt(p_password, gen_salt('bf', v_settings.bcrypt_cost))
                 WHERE id = v_user.id AND password_hash = v_hash;
            END IF;
            RETURN auth.open_session(v_user.id, p_access_hash, p_refresh_hash);
        END IF;
    END LOOP;
    IF auth.password_matches(
           (auth.newest_signup_of_client((v_accounts[1]).id, p_client, NULL)).password_hash,
           p_password, v_cost) THEN
        RETURN auth.failure(400, 'email_not_confirmed', 'Email not confirmed');
    END IF;
    RETURN auth.failure(400, 'invalid_credentials', 'Invalid login credentials');
END
$$;

REVOKE ALL ON FUNCTION auth.password_reference_cost(),
    auth.password_matches(text, text, integer), auth.sign_in_slots(),
    auth.sign_in_accounts(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION auth.password_reference_cost(),
    auth.password_matches(text, text, integer), auth.sign_in_slots(),
    auth.sign_in_accounts(text, text) TO korvane_gateway;
