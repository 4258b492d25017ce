-- Accounts and sessions. Passwords are bcrypt hashes (pgcrypto); tokens are random and only
-- their SHA-256 is kept; a refresh token works once, and a second use ends its session.
CREATE SCHEMA auth;
REVOKE ALL ON SCHEMA auth FROM PUBLIC;

CREATE TABLE auth.settings (
    id boolean PRIMARY KEY DEFAULT true CHECK (id),
    confirm_email boolean NOT NULL DEFAULT false,
    access_token_seconds integer NOT NULL DEFAULT 3600 CHECK (access_token_seconds > 0),
    refresh_token_seconds integer NOT NULL DEFAULT 2592000 CHECK (refresh_token_seconds > 0),
    bcrypt_cost integer NOT NULL DEFAULT 10 CHECK (bcrypt_cost BETWEEN 4 AND 16)
);
INSERT INTO auth.settings DEFAULT VALUES;

CREATE TABLE auth.users (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    email text NOT NULL,
    password_hash text NOT NULL,
    confirmed_at timestamptz,
    banned_until timestamptz,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now()
);
CREATE UNIQUE INDEX users_email_key ON auth.users (lower(email));

CREATE TABLE auth.sessions (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    user_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
    created_at timestamptz NOT NULL DEFAULT now(),
    revoked_at timestamptz
);
CREATE INDEX sessions_user_idx ON auth.sessions (user_id);

CREATE TABLE auth.access_tokens (
    token_hash text PRIMARY KEY CHECK (token_hash ~ '^[0-9a-f]{64}$'),
    session_id uuid NOT NULL REFERENCES auth.sessions ON DELETE CASCADE,
    expires_at timestamptz NOT NULL
);
CREATE INDEX access_tokens_session_idx ON auth.access_tokens (session_id);

CREATE TABLE auth.refresh_tokens (
    token_hash text PRIMARY KEY CHECK (token_hash ~ '^[0-9a-f]{64}$'),
    session_id uuid NOT NULL REFERENCES auth.sessions ON DELETE CASCADE,
    expires_at timestamptz NOT NULL,
    used_at timestamptz
);
CREATE INDEX refresh_tokens_session_idx ON auth.refresh_tokens (session_id);

-- Sign-up's PKCE challenge, kept until the e-mail is confirmed.
CREATE TABLE auth.pkce_challenges (
    user_id uuid PRIMARY KEY REFERENCES auth.users ON DELETE CASCADE,
    challenge text NOT NULL,
    method text NOT NULL CHECK (method IN ('s256', 'plain')),
    created_at timestamptz NOT NULL DEFAULT now()
);

CREATE FUNCTION auth.failure(p_status integer, p_code text, p_message text) RETURNS jsonb
    LANGUAGE sql IMMUTABLE
    AS $$ SELECT jsonb_build_object('status', p_status, 'error_code', p_code, 'msg', p_message) $$;

CREATE FUNCTION auth.user_json(p_user auth.users) RETURNS jsonb
    LANGUAGE sql STABLE
    AS $$
        SELECT jsonb_build_object(
            'id', p_user.id,
            'aud', 'authenticated',
            'role', 'authenticated',
            'email', p_user.email,
            'email_confirmed_at', p_user.confirmed_at,
            'confirmed_at', p_user.confirmed_at,
            'banned_until', p_user.banned_until,
            'created_at', p_user.created_at,
            'updated_at', p_user.updated_at,
            'app_metadata', jsonb_build_object('provider', 'email', 'providers', jsonb_build_array('email')),
            'user_metadata', '{}'::jsonb)
    $$;

CREATE FUNCTION auth.is_banned(p_user auth.users) RETURNS boolean
    LANGUAGE sql STABLE
    AS $$ SELECT p_user.banned_until IS NOT NULL AND p_user.banned_until > now() $$;

-- New access and refresh tokens for a session; the reply carries their lifetime and the user.
CREATE FUNCTION auth.issue_tokens(p_session uuid, p_access_hash text, p_refresh_hash text) RETURNS jsonb
    LANGUAGE plpgsql
    AS $$
DECLARE
    v_settings auth.settings;
    v_user auth.users;
    v_expires timestamptz;
BEGIN
    SELECT * INTO v_settings FROM auth.settings;
    SELECT u.* INTO v_user FROM auth.users u JOIN auth.sessions s ON s.user_id = u.id WHERE s.id = p_session;
    v_expires := now() + make_interval(secs => v_settings.access_token_seconds);
    INSERT INTO auth.access_tokens (token_hash, session_id, expires_at)
        VALUES (p_access_hash, p_session, v_expires);
    INSERT INTO auth.refresh_tokens (token_hash, session_id, expires_at)
        VALUES (p_refresh_hash, p_session, now() + make_interval(secs => v_settings.refresh_token_seconds));
    RETURN jsonb_build_object(
        'expires_in', v_settings.access_token_seconds,
        'expires_at', floor(extract(epoch FROM v_expires))::bigint,
        'user', auth.user_json(v_user));
END
$$;

CREATE FUNCTION auth.open_session(p_user uuid, p_access_hash text, p_refresh_hash text) RETURNS jsonb
    LANGUAGE plpgsql
    AS $$
DECLARE
    v_session uuid;
BEGIN
    INSERT INTO auth.sessions (user_id) VALUES (p_user) RETURNING id INTO v_session;
    RETURN auth.issue_tokens(v_session, p_access_hash, p_refresh_hash);
END
$$;

CREATE FUNCTION auth.password_grant(p_email text, p_password text, p_access_hash text, p_refresh_hash text)
    RETURNS jsonb
    LANGUAGE plpgsql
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
    IF v_user.confirmed_at IS NULL THEN
        RETURN auth.failure(400, 'email_not_confirmed', 'Email not confirmed');
    END IF;
    IF auth.is_banned(v_user) THEN
        RETURN auth.failure(400, 'user_banned', 'User is banned');
    END IF;
    RETURN auth.open_session(v_user.id, p_access_hash, p_refresh_hash);
END
$$;

CREATE FUNCTION auth.refresh_grant(p_refresh_hash text, p_access_hash text, p_new_refresh_hash text)
    RETURNS jsonb
    LANGUAGE plpgsql
    AS $$
DECLARE
    v_token auth.refresh_tokens;
    v_session auth.sessions;
    v_user auth.users;
BEGIN
    SELECT * INTO v_token FROM auth.refresh_tokens WHERE token_hash = p_refresh_hash FOR UPDATE;
    IF NOT FOUND THEN
        RETURN auth.failure(400, 'refresh_token_not_found', 'Invalid Refresh Token: Refresh Token Not Found');
    END IF;
    SELECT * INTO v_session FROM auth.sessions WHERE id = v_token.session_id FOR UPDATE;
    IF v_session.revoked_at IS NOT NULL THEN
        RETURN auth.failure(400, 'session_not_found', 'Session from session_id claim in JWT does not exist');
    END IF;
    IF v_token.used_at IS NOT NULL THEN
        -- A used token came back: someone holds a copy, so the whole session ends.
        UPDATE auth.sessions SET revoked_at = now() WHERE id = v_session.id;
        RETURN auth.failure(400, 'refresh_token_already_used', 'Invalid Refresh Token: Already Used');
    END IF;
    IF v_token.expires_at <= now() THEN
        RETURN auth.failure(400, 'session_expired', 'Session expired');
    END IF;
    SELECT * INTO v_user FROM auth.users WHERE id = v_session.user_id;
    IF auth.is_banned(v_user) THEN
        RETURN auth.failure(400, 'user_banned', 'User is banned');
    END IF;
    UPDATE auth.refresh_tokens SET used_at = now() WHERE token_hash = p_refresh_hash;
    RETURN auth.issue_tokens(v_session.id, p_access_hash, p_new_refresh_hash);
END
$$;

-- The user and session of a live access token, or no row.
CREATE FUNCTION auth.token_user(p_access_hash text)
    RETURNS TABLE (user_id uuid, email text, session_id uuid, user_json jsonb)
    LANGUAGE sql STABLE
    AS $$
        SELECT u.id, u.email, s.id, auth.user_json(u)
        FROM auth.access_tokens a
        JOIN auth.sessions s ON s.id = a.session_id
        JOIN auth.users u ON u.id = s.user_id
        WHERE a.token_hash = p_access_hash
          AND a.expires_at > now()
          AND s.revoked_at IS NULL
          AND NOT auth.is_banned(u)
    $$;

-- Ends the token's session ('local'), every session of its user ('global') or all but it ('others').
CREATE FUNCTION auth.logout(p_access_hash text, p_scope text) RETURNS boolean
    LANGUAGE plpgsql
    AS $$
DECLARE
    v_user uuid;
    v_session uuid;
BEGIN
    SELECT t.user_id, t.session_id INTO v_user, v_session FROM auth.token_user(p_access_hash) t;
    IF NOT FOUND THEN
        RETURN false;
    END IF;
    UPDATE auth.sessions SET revoked_at = now()
        WHERE revoked_at IS NULL
          AND user_id = v_user
          AND CASE p_scope WHEN 'global' THEN true
                           WHEN 'others' THEN id <> v_session
                           ELSE id = v_session END;
    RETURN true;
END
$$;

CREATE FUNCTION auth.create_user(p_email text, p_password text, p_confirmed boolean) RETURNS auth.users
    LANGUAGE plpgsql
    AS $$
DECLARE
    v_user auth.users;
BEGIN
    INSERT INTO auth.users (email, password_hash, confirmed_at)
        VALUES (lower(btrim(p_email)),
                crypt(p_password, gen_salt('bf', (SELECT bcrypt_cost FROM auth.settings))),
                CASE WHEN p_confirmed THEN now() END)
        RETURNING * INTO v_user;
    RETURN v_user;
END
$$;

CREATE FUNCTION auth.signup(p_email text, p_password text, p_challenge text, p_method text,
                            p_access_hash text, p_refresh_hash text)
    RETURNS jsonb
    LANGUAGE plpgsql
    AS $$
DECLARE
    v_user auth.users;
    v_confirm boolean;
BEGIN
    IF p_email IS NULL OR btrim(p_email) !~ '^[^[:space:]@<>]+@[^[:space:]@<>]+$' OR length(p_email) > 320 THEN
        RETURN auth.failure(400, 'validation_failed', 'Unable to validate email address: invalid format');
    END IF;
    IF p_password IS NULL OR length(p_password) < 6 THEN
        RETURN auth.failure(422, 'weak_password', 'Password should be at least 6 characters.');
    END IF;
    IF EXISTS (SELECT 1 FROM auth.users WHERE lower(email) = lower(btrim(p_email))) THEN
        RETURN auth.failure(422, 'user_already_exists', 'User already registered');
    END IF;
    SELECT confirm_email INTO v_confirm FROM auth.settings;
    v_user := auth.create_user(p_email, p_password, NOT v_confirm);
    IF v_confirm THEN
        IF p_challenge IS NOT NULL THEN
            INSERT INTO auth.pkce_challenges (user_id, challenge, method)
                VALUES (v_user.id, p_challenge, coalesce(p_method, 's256'));
        END IF;
        RETURN jsonb_build_object('user', auth.user_json(v_user));
    END IF;
    RETURN jsonb_build_object('session', auth.open_session(v_user.id, p_access_hash, p_refresh_hash));
END
$$;

REVOKE ALL ON ALL FUNCTIONS IN SCHEMA auth FROM PUBLIC;
