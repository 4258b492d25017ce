-- A sign-up's letter is the mailbox holder's: its link leads to a page where the holder
-- confirms the address with the password they chose at sign-up, so following any letter never
-- gives the address to a password somebody else chose, and other people's sign-ups cannot use
-- up the letters the holder gets. A sign-up answers alike whether or not the address has an
-- account.

-- Letters sign-ups wrote, per mailbox (its canonical address, as the gateway gives it) and per
-- client that asked (its address, as the front saw it), counted over the last hour: a client
-- gets a few letters to one mailbox, a mailbox some more from all clients together, and one
-- client some more to all mailboxes. So a stranger's sign-ups do not use up the holder's.
ALTER TABLE auth.settings
    ADD COLUMN signup_letters_per_mailbox_client integer NOT NULL DEFAULT 5
        CHECK (signup_letters_per_mailbox_client > 0),
    ADD COLUMN signup_letters_per_mailbox integer NOT NULL DEFAULT 20
        CHECK (signup_letters_per_mailbox > 0),
    ADD COLUMN signup_letters_per_client integer NOT NULL DEFAULT 30
        CHECK (signup_letters_per_client > 0);

CREATE TABLE auth.signup_letters (
    mailbox text NOT NULL,
    client text NOT NULL,
    sent_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX signup_letters_mailbox_idx ON auth.signup_letters (mailbox, sent_at);
CREATE INDEX signup_letters_client_idx ON auth.signup_letters (client, sent_at);
GRANT SELECT, INSERT, DELETE ON auth.signup_letters TO korvane_gateway;

-- What a letter says of the moment of the sign-up that wrote it.
CREATE FUNCTION auth.letter_time() RETURNS text
    LANGUAGE sql STABLE
    AS $$ SELECT to_char(now() AT TIME ZONE 'UTC', 'DD.MM.YYYY "ob" HH24:MI "(UTC)"') $$;

-- The most sign-ups of one address whose letters stay usable; a confirmation tries the typed
-- password against each of them.
CREATE FUNCTION auth.pending_signups_kept() RETURNS integer
    LANGUAGE sql IMMUTABLE
    AS $$ SELECT 20 $$;

-- Records the sign-up's password with its link and writes the letter. `p_token` is the link's
-- secret (the gateway's random token); only its digest is kept.
CREATE OR REPLACE FUNCTION auth.send_confirmation(p_user auth.users, p_token text) RETURNS void
    LANGUAGE plpgsql
    AS $$
DECLARE
    v_link text;
BEGIN
    IF p_token IS NULL OR p_token !~ '^[A-Za-z0-9_-]{43}$' THEN
        RAISE EXCEPTION 'Invalid confirmation token';
    END IF;
    v_link := coalesce((SELECT external_url FROM auth.settings), '')
        || '/auth/v1/verify?type=signup&token=' || p_token;
    INSERT INTO auth.email_confirmations (token_hash, user_id, password_hash, expires_at)
        VALUES (encode(sha256(convert_to(p_token, 'UTF8')), 'hex'), p_user.id, p_user.password_hash,
                now() + interval '24 hours');
    DELETE FROM auth.email_confirmations c
     WHERE c.user_id = p_user.id
       AND (c.expires_at <= now()
            OR c.token_hash NOT IN (SELECT k.token_hash FROM auth.email_confirmations k
                                     WHERE k.user_id = p_user.id
                                     ORDER BY k.created_at DESC, k.token_hash
                                     LIMIT auth.pending_signups_kept()));
    INSERT INTO auth.mail_outbox (user_id, recipient, subject, body)
        VALUES (p_user.id, p_user.email, 'Potrdite e-poštni naslov za Korvane',
                E'Pozdravljeni,\n\n' || auth.letter_time()
                || E' je bil v aplikaciji Korvane ustvarjen račun s tem e-poštnim naslovom. '
                || E'Ta povezava (velja 24 ur) odpre stran, na kateri naslov potrdite z geslom, '
                || E'ki ste ga takrat izbrali v aplikaciji:\n\n' || v_link
                || E'\n\nS potrditvijo dobi račun s tem naslovom to geslo, z njim pa tudi vse, kar '
                || E'drugi delijo s tem naslovom. Potrdi ga lahko le, kdor ima to sporočilo, in '
                || E'le z geslom, ki ga je izbral sam. Če računa niste ustvarili vi, sporočilo '
                || E'prezrite: brez potrditve račun s tem naslovom ne dobi ničesar.\n');
END
$$;

-- A sign-up with the address of a confirmed account changes nothing; its holder learns of it.
CREATE FUNCTION auth.send_account_exists_letter(p_user auth.users) RETURNS void
    LANGUAGE sql
    AS $$
        INSERT INTO auth.mail_outbox (user_id, recipient, subject, body)
        VALUES (p_user.id, p_user.email, 'Račun Korvane s tem naslovom že obstaja',
                E'Pozdravljeni,\n\n' || auth.letter_time()
                || E' je bila v aplikaciji Korvane zahtevana registracija s tem e-poštnim '
                || E'naslovom, a račun s tem naslovom že obstaja. Ničesar nismo spremenili: račun '
                || E'in njegovo geslo ostajata, kot sta bila.\n\nČe ste to bili vi, se v aplikaciji '
                || E'prijavite s svojim geslom. Če niste bili vi, sporočilo prezrite.\n');
    $$;

-- `p_email` is the canonical address (the gateway's); `p_client` the asking client's address.
-- Every sign-up that gets past the checks hashes its password and writes one letter, and where
-- sign-up waits for the proof its answer is the same, so neither the answer nor its time tells
-- whether the address has an account. Where sign-up opens a session at once (confirm_email
-- off), a new address gets one and an address with an account is told so: the session already
-- tells it.
DROP FUNCTION auth.signup(text, text, text, text, text, text, text);
CREATE FUNCTION auth.signup(p_email text, p_password text, p_challenge text, p_method text,
                            p_access_hash text, p_refresh_hash text, p_confirmation_token text,
                            p_client text)
    RETURNS jsonb
    LANGUAGE plpgsql
    SET search_path = pg_catalog, korvane_crypto
    AS $$
DECLARE
    v_settings auth.settings;
    v_email text := lower(btrim(p_email));
    v_client text := coalesce(p_client, '');
    v_user auth.users;
    v_hash text;
    v_refused boolean;
BEGIN
    IF p_email IS NULL OR v_email !~ '^[^[:space:]@<>]+@[^[:space:]@<>]+$' OR length(v_email) > 320 THEN
        RETURN auth.failure(400, 'validation_failed', 'Unable to validate email address: invalid format');
    END IF;
    IF p_password IS NULL OR length(p_password) < 6 THEN
        RETURN auth.failure(422, 'weak_password', 'Password should be at least 6 characters.');
    END IF;
    SELECT * INTO v_settings FROM auth.settings;
    -- One sign-up of an address at a time.
    PERFORM pg_advisory_xact_lock(hashtextextended('korvane-signup:' || v_email, 0));
    SELECT * INTO v_user FROM auth.users WHERE lower(email) = v_email FOR UPDATE;
    IF v_user.id IS NOT NULL AND NOT v_settings.confirm_email THEN
        RETURN auth.failure(422, 'user_already_exists', 'User already registered');
    END IF;
    SELECT count(*) FILTER (WHERE mailbox = v_email AND client = v_client)
               >= v_settings.signup_letters_per_mailbox_client
           OR count(*) FILTER (WHERE mailbox = v_email) >= v_settings.signup_letters_per_mailbox
           OR count(*) FILTER (WHERE client = v_client) >= v_settings.signup_letters_per_client
      INTO v_refused
      FROM auth.signup_letters
     WHERE sent_at > now() - interval '1 hour' AND (mailbox = v_email OR client = v_client);
    IF v_refused THEN
        RETURN auth.failure(429, 'over_email_send_rate_limit', 'Email rate limit exceeded');
    END IF;
    INSERT INTO auth.signup_letters (mailbox, client) VALUES (v_email, v_client);
    v_hash := crypt(p_password, gen_salt('bf', v_settings.bcrypt_cost));
    IF v_user.id IS NULL THEN
        INSERT INTO auth.users (email, password_hash) VALUES (v_email, v_hash) RETURNING * INTO v_user;
    ELSIF v_user.confirmed_at IS NULL THEN
        -- The newest sign-up's password is the one a sign-in is told to confirm first.
        UPDATE auth.users SET password_hash = v_hash, updated_at = now()
         WHERE id = v_user.id
        RETURNING * INTO v_user;
    END IF;
    IF v_user.confirmed_at IS NOT NULL THEN
        PERFORM auth.send_account_exists_letter(v_user);
    ELSE
        PERFORM auth.send_confirmation(v_user, p_confirmation_token);
        IF NOT v_settings.confirm_email THEN
            RETURN jsonb_build_object('session', auth.open_session(v_user.id, p_access_hash, p_refresh_hash));
        END IF;
        IF p_challenge IS NOT NULL THEN
            INSERT INTO auth.pkce_challenges (user_id, challenge, method)
                VALUES (v_user.id, p_challenge, coalesce(p_method, 's256'))
                ON CONFLICT (user_id) DO UPDATE
                   SET challenge = EXCLUDED.challenge, method = EXCLUDED.method, created_at = now();
        END IF;
    END IF;
    -- The user as it waits for its proof, under an id of no account: the answer is the same
    -- for a new address, an unconfirmed one and a confirmed one.
    RETURN jsonb_build_object('user',
        auth.user_json(ROW(gen_random_uuid(), v_email, '', NULL, NULL, now(), now())::auth.users));
END
$$;

-- The address a live confirmation link confirms, for its page; no row for a link that is not
-- live (unknown, expired, or its address already confirmed).
CREATE FUNCTION auth.confirmation_address(p_token_hash text) RETURNS text
    LANGUAGE sql STABLE
    AS $$
        SELECT u.email FROM auth.email_confirmations c JOIN auth.users u ON u.id = c.user_id
         WHERE c.token_hash = p_token_hash AND c.expires_at > now() AND u.confirmed_at IS NULL
    $$;

-- The page's confirmation: a live link of the address (its mailbox) and the password of one of
-- the address's pending sign-ups (its holder's choice) confirm the account with that password.
-- Every session opened before, with whichever password, ends; so does every other link.
DROP FUNCTION auth.verify_email(text);
CREATE FUNCTION auth.confirm_email(p_token_hash text, p_password text) RETURNS jsonb
    LANGUAGE plpgsql
    SET search_path = pg_catalog, korvane_crypto
    AS $$
DECLARE
    v_user auth.users;
    v_hash text;
BEGIN
    SELECT u.* INTO v_user
      FROM auth.email_confirmations c JOIN auth.users u ON u.id = c.user_id
     WHERE c.token_hash = p_token_hash AND c.expires_at > now()
       FOR UPDATE OF u;
    IF v_user.id IS NULL OR v_user.confirmed_at IS NOT NULL THEN
        RETURN auth.failure(403, 'otp_expired', 'Email link is invalid or has expired');
    END IF;
    SELECT c.password_hash INTO v_hash FROM auth.email_confirmations c
     WHERE c.user_id = v_user.id AND c.expires_at > now()
       AND c.password_hash = crypt(coalesce(p_password, ''), c.password_hash)
     ORDER BY c.created_at DESC
     LIMIT 1;
    IF v_hash IS NULL THEN
        RETURN auth.failure(400, 'invalid_credentials', 'The password is that of no sign-up of the address');
    END IF;
    UPDATE auth.sessions SET revoked_at = now() WHERE user_id = v_user.id AND revoked_at IS NULL;
    UPDATE auth.users SET confirmed_at = now(), password_hash = v_hash, updated_at = now()
     WHERE id = v_user.id
    RETURNING * INTO v_user;
    DELETE FROM auth.email_confirmations WHERE user_id = v_user.id;
    DELETE FROM auth.pkce_challenges WHERE user_id = v_user.id;
    RETURN jsonb_build_object('user', auth.user_json(v_user));
END
$$;

-- The purge also forgets letters counted for the sign-up limits once they no longer count,
-- and links that expired.
CREATE OR REPLACE FUNCTION auth.purge_expired() RETURNS jsonb
    LANGUAGE plpgsql
    AS $$
DECLARE
    v_access bigint;
    v_refresh bigint;
    v_sessions bigint;
    v_links bigint;
BEGIN
    DELETE FROM auth.access_tokens a
        WHERE a.expires_at <= now()
          AND (EXISTS (SELECT 1 FROM auth.sessions s WHERE s.id = a.session_id AND s.revoked_at IS NOT NULL)
               OR EXISTS (SELECT 1 FROM auth.access_tokens n
                          WHERE n.session_id = a.session_id
                            AND (n.expires_at, n.token_hash) > (a.expires_at, a.token_hash)));
    GET DIAGNOSTICS v_access = ROW_COUNT;
    DELETE FROM auth.refresh_tokens WHERE expires_at <= now();
    GET DIAGNOSTICS v_refresh = ROW_COUNT;
    DELETE FROM auth.sessions s
        WHERE (s.revoked_at IS NOT NULL AND s.revoked_at <= now() - interval '1 day')
           OR NOT EXISTS (SELECT 1 FROM auth.refresh_tokens r WHERE r.session_id = s.id);
    GET DIAGNOSTICS v_sessions = ROW_COUNT;
    DELETE FROM storage.signed_links WHERE expires_at <= now();
    GET DIAGNOSTICS v_links = ROW_COUNT;
    DELETE FROM auth.signup_letters WHERE sent_at <= now() - interval '1 hour';
    DELETE FROM auth.email_confirmations WHERE expires_at <= now();
    RETURN jsonb_build_object('accessTokens', v_access, 'refreshTokens', v_refresh,
        'sessions', v_sessions, 'signedLinks', v_links);
END
$$;

REVOKE ALL ON FUNCTION auth.letter_time(), auth.pending_signups_kept(),
    auth.send_account_exists_letter(auth.users),
    auth.signup(text, text, text, text, text, text, text, text), auth.confirmation_address(text),
    auth.confirm_email(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION auth.letter_time(), auth.pending_signups_kept(),
    auth.send_account_exists_letter(auth.users),
    auth.signup(text, text, text, text, text, text, text, text), auth.confirmation_address(text),
    auth.confirm_email(text, text) TO korvane_gateway;
