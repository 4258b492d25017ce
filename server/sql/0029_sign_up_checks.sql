-- A sign-up's password is checked at most twice per request, whatever strangers do with the
-- address: a sign-in checks the account's password and the newest sign-up its client made, a
-- confirmation form the sign-up of its link and the newest one its sending client made. So
-- a sign-up never changes the password of an account or of another sign-up, sign-in answers a
-- sign-up's password alike whether or not the address has an account, sign-ups past the
-- mailbox's letters are kept (a letter already sent confirms them from the client that made
-- them) instead of refused, and none is dropped for newer ones. Every limit on sign-ups is
-- counted under the lock that serialises it.

-- The client that asked for each sign-up (its address as the front saw it, as for the
-- letters' limits). Links of earlier versions name none: their own link confirms them.
ALTER TABLE auth.email_confirmations ADD COLUMN client text;
CREATE INDEX email_confirmations_client_idx ON auth.email_confirmations (user_id, client, created_at);

-- A sign-up past its mailbox's letters still counts towards its client's limits, but not
-- towards the mailbox's, which counts letters: each hour brings the mailbox new links.
ALTER TABLE auth.signup_letters ADD COLUMN wrote_letter boolean NOT NULL DEFAULT true;

-- The newest live sign-up of the account's address that the client asked for, other than the
-- one given (a link's own).
CREATE FUNCTION auth.newest_signup_of_client(p_user uuid, p_client text, p_except text)
    RETURNS auth.email_confirmations
    LANGUAGE sql STABLE
    AS $$
        SELECT c.* FROM auth.email_confirmations c
         WHERE c.user_id = p_user AND c.client = p_client AND c.expires_at > now()
           AND c.token_hash IS DISTINCT FROM p_except
         ORDER BY c.created_at DESC, c.token_hash
         LIMIT 1
    $$;

-- Whether the password is the one of the bcrypt hash; without a hash, it is hashed all the same
-- so that each check takes as long.
CREATE FUNCTION auth.password_matches(p_hash text, p_password text) RETURNS boolean
    LANGUAGE plpgsql
    SET search_path = pg_catalog, korvane_crypto
    AS $$
BEGIN
    IF p_hash IS NULL THEN
        PERFORM crypt(coalesce(p_password, ''), gen_salt('bf', (SELECT bcrypt_cost FROM auth.settings)));
        RETURN false;
    END IF;
    RETURN p_hash = crypt(coalesce(p_password, ''), p_hash);
END
$$;

-- A confirmation letter, with the link of its sign-up.
CREATE FUNCTION auth.send_confirmation_letter(p_user auth.users, p_token text) RETURNS void
    LANGUAGE sql
    AS $$
        INSERT INTO auth.mail_outbox (user_id, recipient, subject, body)
        VALUES (p_user.id, p_user.email, 'Potrdite e-poštni naslov za Korvane',
                E'Pozdravljeni,\n\n' || auth.letter_time()
                || E' je bil v aplikaciji Korvane ustvarjen račun s tem e-poštnim naslovom. '
                || E'Ta povezava (velja 24 ur) odpre stran, na kateri naslov potrdite z geslom, '
                || E'ki ste ga takrat izbrali v aplikaciji:\n\n'
                || coalesce((SELECT external_url FROM auth.settings), '')
                || '/auth/v1/verify?type=signup&token=' || p_token
                || E'\n\nS potrditvijo dobi račun s tem naslovom to geslo, z njim pa tudi vse, kar '
                || E'drugi delijo s tem naslovom. Potrdi ga lahko le, kdor ima to sporočilo, in '
                || E'le z geslom, ki ga je izbral sam. Če sporočila za svojo registracijo niste '
                || E'dobili, odprite to stran na napravi, s katero ste se registrirali, in vpišite '
                || E'svoje geslo. Če računa niste ustvarili vi, sporočilo prezrite: brez potrditve '
                || E'račun s tem naslovom ne dobi ničesar.\n');
    $$;

-- `p_email` is the canonical address (the gateway's); `p_client` the asking client's address.
-- Every sign-up within its client's limits hashes its password, is kept for 24 hours with its
-- client and link, and answers the same, so neither the answer nor its time tells whether the
-- address has an account; it writes a letter while the mailbox has letters left in the hour.
-- Nothing else changes: an account's password and other sign-ups stay as they were. Where
-- sign-up opens a session at once (confirm_email off), a new address gets one and an address
-- with an account is told so: the session already tells it.
DROP FUNCTION auth.signup(text, text, text, text, text, text, text, text);
DROP FUNCTION auth.send_confirmation(auth.users, text);
DROP FUNCTION auth.pending_signups_kept();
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
    v_letter boolean;
BEGIN
    IF p_email IS NULL OR v_email !~ '^[^[:space:]@<>]+@[^[:space:]@<>]+$' OR length(v_email) > 320 THEN
        RETURN auth.failure(400, 'validation_failed', 'Unable to validate email address: invalid format');
    END IF;
    IF p_password IS NULL OR length(p_password) < 6 THEN
        RETURN auth.failure(422, 'weak_password', 'Password should be at least 6 characters.');
    END IF;
    IF p_confirmation_token IS NULL OR p_confirmation_token !~ '^[A-Za-z0-9_-]{43}$' THEN
        RAISE EXCEPTION 'Invalid confirmation token';
    END IF;
    SELECT * INTO v_settings FROM auth.settings;
    -- One sign-up of a client at a time, and of an address: each limit below is counted under
    -- the lock that serialises it. Always the client's first, so two never wait for each other.
    PERFORM pg_advisory_xact_lock(hashtextextended('korvane-signup-client:' || v_client, 0));
    PERFORM pg_advisory_xact_lock(hashtextextended('korvane-signup:' || v_email, 0));
    SELECT * INTO v_user FROM auth.users WHERE lower(email) = v_email FOR UPDATE;
    IF v_user.id IS NOT NULL AND NOT v_settings.confirm_email THEN
        RETURN auth.failure(422, 'user_already_exists', 'User already registered');
    END IF;
    -- The client's own limits refuse; the mailbox's only holds back its letters.
    SELECT count(*) FILTER (WHERE mailbox = v_email AND client = v_client)
               >= v_settings.signup_letters_per_mailbox_client
           OR count(*) FILTER (WHERE client = v_client) >= v_settings.signup_letters_per_client,
           count(*) FILTER (WHERE mailbox = v_email AND wrote_letter) < v_settings.signup_letters_per_mailbox
      INTO v_refused, v_letter
      FROM auth.signup_letters
     WHERE sent_at > now() - interval '1 hour' AND (mailbox = v_email OR client = v_client);
    IF v_refused THEN
        RETURN auth.failure(429, 'over_email_send_rate_limit', 'Email rate limit exceeded');
    END IF;
    INSERT INTO auth.signup_letters (mailbox, client, wrote_letter) VALUES (v_email, v_client, v_letter);
    v_hash := crypt(p_password, gen_salt('bf', v_settings.bcrypt_cost));
    IF v_user.id IS NULL THEN
        INSERT INTO auth.users (email, password_hash) VALUES (v_email, v_hash) RETURNING * INTO v_user;
    END IF;
    INSERT INTO auth.email_confirmations (token_hash, user_id, password_hash, client, expires_at)
        VALUES (encode(sha256(convert_to(p_confirmation_token, 'UTF8')), 'hex'), v_user.id, v_hash,
                v_client, now() + interval '24 hours');
    IF v_letter AND v_user.confirmed_at IS NOT NULL THEN
        PERFORM auth.send_account_exists_letter(v_user);
    ELSIF v_letter THEN
        PERFORM auth.send_confirmation_letter(v_user, p_confirmation_token);
    END IF;
    IF v_user.confirmed_at IS NULL THEN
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

-- The page's confirmation: the typed password is checked against the link's own sign-up,
-- then the newest one the sending client made (the holder's, through a letter somebody else's
-- sign-up wrote), never more. A match confirms the account with that password; every session
-- opened before ends, and so does every other link.
DROP FUNCTION auth.confirm_email(text, text);
CREATE FUNCTION auth.confirm_email(p_token_hash text, p_password text, p_client text) RETURNS jsonb
    LANGUAGE plpgsql
    SET search_path = pg_catalog, korvane_crypto
    AS $$
DECLARE
    v_link auth.email_confirmations;
    v_user auth.users;
    v_hash text;
BEGIN
    SELECT * INTO v_link FROM auth.email_confirmations
     WHERE token_hash = p_token_hash AND expires_at > now();
    SELECT * INTO v_user FROM auth.users WHERE id = v_link.user_id FOR UPDATE;
    IF v_user.id IS NULL OR v_user.confirmed_at IS NOT NULL THEN
        RETURN auth.failure(403, 'otp_expired', 'Email link is invalid or has expired');
    END IF;
    IF auth.password_matches(v_link.password_hash, p_password) THEN
        v_hash := v_link.password_hash;
    ELSE
        v_hash := (auth.newest_signup_of_client(v_user.id, p_client, v_link.token_hash)).password_hash;
        IF NOT auth.password_matches(v_hash, p_password) THEN
            RETURN auth.failure(400, 'invalid_credentials', 'The password is that of no sign-up the link reaches');
        END IF;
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

-- Sign-in: the account stored under exactly the typed text, else the account of the mailbox
-- the text names. Its password is a confirmed account's (or any account's where sign-up opens
-- a session at once); a password of the newest sign-up the asking client made of the address
-- is told to confirm the address first, whether or not it has an account. A refusal always
-- takes two password checks, so its time tells nothing either.
DROP FUNCTION auth.password_grant(text, text, text, text, text);
CREATE FUNCTION auth.password_grant(p_email text, p_mailbox text, p_password text,
                                    p_access_hash text, p_refresh_hash text, p_client text)
    RETURNS jsonb
    LANGUAGE plpgsql
    SET search_path = pg_catalog, korvane_crypto
    AS $$
DECLARE
    v_user auth.users;
    v_account_hash text;
BEGIN
    SELECT * INTO v_user FROM auth.users WHERE lower(email) = lower(btrim(p_email));
    IF NOT FOUND AND p_mailbox IS NOT NULL THEN
        SELECT * INTO v_user FROM auth.users WHERE lower(email) = p_mailbox;
    END IF;
    IF v_user.confirmed_at IS NOT NULL OR NOT (SELECT confirm_email FROM auth.settings) THEN
        v_account_hash := v_user.password_hash;
    END IF;
    IF auth.password_matches(v_account_hash, p_password) THEN
        IF auth.is_banned(v_user) THEN
            RETURN auth.failure(400, 'user_banned', 'User is banned');
        END IF;
        RETURN auth.open_session(v_user.id, p_access_hash, p_refresh_hash);
    END IF;
    IF auth.password_matches((auth.newest_signup_of_client(v_user.id, p_client, NULL)).password_hash,
                             p_password) THEN
        RETURN auth.failure(400, 'email_not_confirmed', 'Email not confirmed');
    END IF;
    RETURN auth.failure(400, 'invalid_credentials', 'Invalid login credentials');
END
$$;

REVOKE ALL ON FUNCTION auth.newest_signup_of_client(uuid, text, text),
    auth.password_matches(text, text), auth.send_confirmation_letter(auth.users, text),
    auth.signup(text, text, text, text, text, text, text, text),
    auth.confirm_email(text, text, text),
    auth.password_grant(text, text, text, text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION auth.newest_signup_of_client(uuid, text, text),
    auth.password_matches(text, text), auth.send_confirmation_letter(auth.users, text),
    auth.signup(text, text, text, text, text, text, text, text),
    auth.confirm_email(text, text, text),
    auth.password_grant(text, text, text, text, text, text) TO korvane_gateway;
