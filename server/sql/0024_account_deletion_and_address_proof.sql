-- An account's deletion goes through its synced rows; a blocked account's refresh says so; a
-- sign-up proves its address before the account receives team invitations.

-- Deleting an account removes its synced rows in the same cascade; their change hints name an
-- owner that is gone, so they raise no generation for it (the row would name nobody).
CREATE OR REPLACE FUNCTION public.korvane_sync_touch(p_user uuid) RETURNS void
    LANGUAGE sql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
        INSERT INTO public.korvane_sync_generations AS g (user_id, generation)
            SELECT p_user, 1 WHERE EXISTS (SELECT 1 FROM auth.users WHERE id = p_user)
            ON CONFLICT (user_id) DO UPDATE SET generation = g.generation + 1;
        SELECT pg_notify('korvane_realtime',
            jsonb_build_object('channel', 'korvane-sync:' || p_user::text, 'event', 'changed')::text);
    $$;

-- A block ends the account's sessions; the refresh of any of them says that the account is
-- blocked, so each device tells its user so instead of asking for a new sign-in. The ban is
-- checked before the session's end and before a used token's reuse.
CREATE OR REPLACE FUNCTION auth.refresh_grant(p_refresh_hash text, p_access_hash text,
                                              p_new_refresh_hash text, p_sealed_successor text)
    RETURNS jsonb
    LANGUAGE plpgsql
    AS $$
DECLARE
    v_token auth.refresh_tokens;
    v_session auth.sessions;
    v_user auth.users;
    v_successor_expires timestamptz;
BEGIN
    SELECT * INTO v_token FROM auth.refresh_tokens WHERE token_hash = p_refresh_hash FOR UPDATE;
    IF NOT FOUND THEN
        RETURN auth.failure(400, 'refresh_token_not_found', 'Invalid Refresh Token: Refresh Token Not Found');
    END IF;
    SELECT * INTO v_session FROM auth.sessions WHERE id = v_token.session_id FOR UPDATE;
    SELECT * INTO v_user FROM auth.users WHERE id = v_session.user_id;
    IF auth.is_banned(v_user) THEN
        RETURN auth.failure(400, 'user_banned', 'User is banned');
    END IF;
    IF v_session.revoked_at IS NOT NULL THEN
        RETURN auth.failure(400, 'session_not_found', 'Session from session_id claim in JWT does not exist');
    END IF;
    IF v_token.used_at IS NOT NULL THEN
        -- Within the grace, while nobody has used the successor, its holder gets it again.
        SELECT a.expires_at INTO v_successor_expires
            FROM auth.refresh_tokens r JOIN auth.access_tokens a ON a.token_hash = v_token.successor_access_hash
            WHERE r.token_hash = v_token.successor_refresh_hash AND r.used_at IS NULL AND r.expires_at > now()
              AND a.expires_at > now();
        IF FOUND AND v_token.successor_sealed IS NOT NULL
           AND v_token.used_at > now() - make_interval(secs => (SELECT refresh_reuse_grace_seconds FROM auth.settings)) THEN
            RETURN jsonb_build_object(
                'sealed_successor', v_token.successor_sealed,
                'expires_in', greatest(1, floor(extract(epoch FROM v_successor_expires - now()))::bigint),
                'expires_at', floor(extract(epoch FROM v_successor_expires))::bigint,
                'user', auth.user_json(v_user));
        END IF;
        -- A used token came back: someone holds a copy, so the whole session ends.
        UPDATE auth.sessions SET revoked_at = now() WHERE id = v_session.id;
        RETURN auth.failure(400, 'refresh_token_already_used', 'Invalid Refresh Token: Already Used');
    END IF;
    IF v_token.expires_at <= now() THEN
        RETURN auth.failure(400, 'session_expired', 'Session expired');
    END IF;
    UPDATE auth.refresh_tokens SET used_at = now(), successor_access_hash = p_access_hash,
            successor_refresh_hash = p_new_refresh_hash, successor_sealed = p_sealed_successor
        WHERE token_hash = p_refresh_hash;
    RETURN auth.issue_tokens(v_session.id, p_access_hash, p_new_refresh_hash);
END
$$;

-- Sign-up proves the address. Every sign-up writes a letter with a link of its own (24 hours)
-- to the mail outbox; following it confirms the account with the password of that sign-up.
-- Only a confirmed address receives team invitations, so an invitation to an address without an
-- account goes to whoever holds its mailbox, not to whoever signs up with it first. By default
-- an account signs in only once confirmed; where the settings let it sign in at once
-- (confirm_email off), it still stays unconfirmed until its link is followed. An unconfirmed
-- address may be signed up again (at most five letters an hour): whoever follows their own
-- link takes the account, and sessions opened with another password end.
ALTER TABLE auth.settings
    ALTER COLUMN confirm_email SET DEFAULT true,
    -- Where people reach the API's front ("https://cloud.example.com"); links in letters start
    -- with it.
    ADD COLUMN external_url text CHECK (external_url ~ '^https://[^[:space:][:cntrl:]/?#]+$');
UPDATE auth.settings SET confirm_email = true;

CREATE TABLE auth.email_confirmations (
    token_hash text PRIMARY KEY CHECK (token_hash ~ '^[0-9a-f]{64}$'),
    user_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
    password_hash text NOT NULL,
    created_at timestamptz NOT NULL DEFAULT now(),
    expires_at timestamptz NOT NULL
);
CREATE INDEX email_confirmations_user_idx ON auth.email_confirmations (user_id, created_at);

-- The sign-in service's letters; a deployment's mailer delivers them.
CREATE TABLE auth.mail_outbox (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    user_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
    recipient text NOT NULL,
    subject text NOT NULL,
    body text NOT NULL,
    created_at timestamptz NOT NULL DEFAULT now(),
    delivered_at timestamptz
);

GRANT SELECT, INSERT, DELETE ON auth.email_confirmations TO korvane_gateway;
GRANT SELECT, INSERT, UPDATE (delivered_at) ON auth.mail_outbox TO korvane_gateway;

-- Records a confirmation link for the account's current password and writes its letter.
-- `p_token` is the link's secret (the gateway's random token); only its digest is kept.
CREATE FUNCTION auth.send_confirmation(p_user auth.users, p_token text) RETURNS void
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
    INSERT INTO auth.mail_outbox (user_id, recipient, subject, body)
        VALUES (p_user.id, p_user.email, 'Potrdite e-poštni naslov za Korvane',
                E'Pozdravljeni,\n\nza ta e-poštni naslov je bil ustvarjen račun Korvane. '
                || E'Naslov potrdite s to povezavo, ki velja 24 ur:\n\n' || v_link
                || E'\n\nNato se prijavite v aplikaciji. Če računa niste ustvarili vi, povezave '
                || E'ne odprite: z njo bi račun z vašim naslovom dobil, kdor ga je ustvaril.\n');
END
$$;

DROP FUNCTION auth.signup(text, text, text, text, text, text);
CREATE FUNCTION auth.signup(p_email text, p_password text, p_challenge text, p_method text,
                            p_access_hash text, p_refresh_hash text, p_confirmation_token text)
    RETURNS jsonb
    LANGUAGE plpgsql
    SET search_path = pg_catalog, korvane_crypto
    AS $$
DECLARE
    v_settings auth.settings;
    v_email text := lower(btrim(p_email));
    v_user auth.users;
BEGIN
    IF p_email IS NULL OR btrim(p_email) !~ '^[^[:space:]@<>]+@[^[:space:]@<>]+$' OR length(p_email) > 320 THEN
        RETURN auth.failure(400, 'validation_failed', 'Unable to validate email address: invalid format');
    END IF;
    IF p_password IS NULL OR length(p_password) < 6 THEN
        RETURN auth.failure(422, 'weak_password', 'Password should be at least 6 characters.');
    END IF;
    SELECT * INTO v_settings FROM auth.settings;
    -- One sign-up of an address at a time.
    PERFORM pg_advisory_xact_lock(hashtextextended('korvane-signup:' || v_email, 0));
    SELECT * INTO v_user FROM auth.users WHERE lower(email) = v_email FOR UPDATE;
    IF FOUND AND (v_user.confirmed_at IS NOT NULL OR NOT v_settings.confirm_email) THEN
        RETURN auth.failure(422, 'user_already_exists', 'User already registered');
    ELSIF FOUND THEN
        IF (SELECT count(*) FROM auth.email_confirmations
             WHERE user_id = v_user.id AND created_at > now() - interval '1 hour') >= 5 THEN
            RETURN auth.failure(429, 'over_email_send_rate_limit', 'Email rate limit exceeded');
        END IF;
        DELETE FROM auth.email_confirmations WHERE user_id = v_user.id AND expires_at <= now();
        UPDATE auth.users
           SET password_hash = crypt(p_password, gen_salt('bf', v_settings.bcrypt_cost)), updated_at = now()
         WHERE id = v_user.id
        RETURNING * INTO v_user;
    ELSE
        v_user := auth.create_user(p_email, p_password, false);
    END IF;
    PERFORM auth.send_confirmation(v_user, p_confirmation_token);
    IF v_settings.confirm_email THEN
        IF p_challenge IS NOT NULL THEN
            INSERT INTO auth.pkce_challenges (user_id, challenge, method)
                VALUES (v_user.id, p_challenge, coalesce(p_method, 's256'))
                ON CONFLICT (user_id) DO UPDATE
                   SET challenge = EXCLUDED.challenge, method = EXCLUDED.method, created_at = now();
        END IF;
        RETURN jsonb_build_object('user', auth.user_json(v_user));
    END IF;
    RETURN jsonb_build_object('session', auth.open_session(v_user.id, p_access_hash, p_refresh_hash));
END
$$;

-- Follows a confirmation link: the account is confirmed with the password of the sign-up that
-- wrote the link; every other link of it ends, and so does every session opened with another
-- password.
CREATE FUNCTION auth.verify_email(p_token_hash text) RETURNS jsonb
    LANGUAGE plpgsql
    AS $$
DECLARE
    v_confirmation auth.email_confirmations;
    v_user auth.users;
BEGIN
    DELETE FROM auth.email_confirmations WHERE token_hash = p_token_hash
        RETURNING * INTO v_confirmation;
    IF FOUND THEN
        SELECT * INTO v_user FROM auth.users WHERE id = v_confirmation.user_id FOR UPDATE;
    END IF;
    IF v_confirmation.token_hash IS NULL OR v_confirmation.expires_at <= now()
       OR v_user.confirmed_at IS NOT NULL THEN
        RETURN auth.failure(403, 'otp_expired', 'Email link is invalid or has expired');
    END IF;
    IF v_user.password_hash <> v_confirmation.password_hash THEN
        UPDATE auth.sessions SET revoked_at = now() WHERE user_id = v_user.id AND revoked_at IS NULL;
    END IF;
    UPDATE auth.users
       SET confirmed_at = now(), password_hash = v_confirmation.password_hash, updated_at = now()
     WHERE id = v_user.id
    RETURNING * INTO v_user;
    DELETE FROM auth.email_confirmations WHERE user_id = v_user.id;
    DELETE FROM auth.pkce_challenges WHERE user_id = v_user.id;
    RETURN jsonb_build_object('user', auth.user_json(v_user));
END
$$;

-- An unconfirmed account signs in only where sign-up gives a session at once.
CREATE OR REPLACE FUNCTION auth.password_grant(p_email text, p_password text, p_access_hash text,
                                               p_refresh_hash text)
    RETURNS jsonb
    LANGUAGE plpgsql
    SET search_path = pg_catalog, korvane_crypto
    AS $$
DECLARE
    v_user auth.users;
BEGIN
    SELECT * INTO v_user FROM auth.users WHERE lower(email) = lower(btrim(p_email));
    IF NOT FOUND THEN
        -- Hash anyway, so that an unknown address takes as long as a wrong password.
        PERFORM crypt(coalesce(p_password, ''), gen_salt('bf', (SELECT bcrypt_cost FROM auth.settings)));
        RETURN auth.failure(400, 'invalid_credentials', 'Invalid login credentials');
    END IF;
    IF v_user.password_hash <> crypt(coalesce(p_password, ''), v_user.password_hash) THEN
        RETURN auth.failure(400, 'invalid_credentials', 'Invalid login credentials');
    END IF;
    IF v_user.confirmed_at IS NULL AND (SELECT confirm_email FROM auth.settings) THEN
        RETURN auth.failure(400, 'email_not_confirmed', 'Email not confirmed');
    END IF;
    IF auth.is_banned(v_user) THEN
        RETURN auth.failure(400, 'user_banned', 'User is banned');
    END IF;
    RETURN auth.open_session(v_user.id, p_access_hash, p_refresh_hash);
END
$$;

-- The letters of every outbox that no mailer has taken, at most `p_limit`, oldest first, now
-- marked delivered: the development gateway writes them to its mail file.
GRANT SELECT, UPDATE (delivered_at) ON public.korvane_team_email_outbox,
    public.korvane_viewer_invitation_outbox TO korvane_gateway;
CREATE POLICY korvane_team_email_outbox_mailer ON public.korvane_team_email_outbox
    TO korvane_gateway USING (true) WITH CHECK (true);
CREATE POLICY korvane_viewer_invitation_outbox_mailer ON public.korvane_viewer_invitation_outbox
    TO korvane_gateway USING (true) WITH CHECK (true);
CREATE FUNCTION auth.take_letters(p_limit integer)
    RETURNS TABLE (recipient text, subject text, body text, content_type text, created_at timestamptz)
    LANGUAGE sql
    AS $$
        WITH auth_letters AS (
            UPDATE auth.mail_outbox o SET delivered_at = now()
             WHERE o.id IN (SELECT id FROM auth.mail_outbox WHERE delivered_at IS NULL
                             ORDER BY id LIMIT p_limit FOR UPDATE SKIP LOCKED)
            RETURNING o.recipient, o.subject, o.body, 'text/plain', o.created_at),
        team_letters AS (
            UPDATE public.korvane_team_email_outbox o SET delivered_at = now()
             WHERE o.id IN (SELECT id FROM public.korvane_team_email_outbox WHERE delivered_at IS NULL
                             ORDER BY id LIMIT p_limit FOR UPDATE SKIP LOCKED)
            RETURNING o.recipient, o.subject, o.body, 'text/plain', o.created_at),
        app_letters AS (
            UPDATE public.korvane_viewer_invitation_outbox o SET delivered_at = now()
             WHERE o.id IN (SELECT id FROM public.korvane_viewer_invitation_outbox
                             WHERE delivered_at IS NULL ORDER BY id LIMIT p_limit FOR UPDATE SKIP LOCKED)
            RETURNING o.recipient, o.subject, o.body, 'text/html', o.created_at)
        SELECT * FROM auth_letters UNION ALL SELECT * FROM team_letters
        UNION ALL SELECT * FROM app_letters ORDER BY 5
    $$;

REVOKE ALL ON FUNCTION auth.send_confirmation(auth.users, text),
    auth.signup(text, text, text, text, text, text, text), auth.verify_email(text),
    auth.take_letters(integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION auth.send_confirmation(auth.users, text),
    auth.signup(text, text, text, text, text, text, text), auth.verify_email(text),
    auth.take_letters(integer) TO korvane_gateway;
