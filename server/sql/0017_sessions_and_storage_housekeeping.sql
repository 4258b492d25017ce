-- A refresh token used again shortly after its first use gives back the successor it already
-- gave (its reply was probably lost on the way) instead of ending the session; expired tokens,
-- sessions and signed links are purged; each owner's stored bytes have a quota.

ALTER TABLE auth.settings
    ADD COLUMN refresh_reuse_grace_seconds integer NOT NULL DEFAULT 30
        CHECK (refresh_reuse_grace_seconds BETWEEN 0 AND 300);

-- The successor a used token gave: its tokens' digests and the tokens themselves, sealed by the
-- gateway with a key only the used token's holder can derive.
ALTER TABLE auth.refresh_tokens
    ADD COLUMN successor_access_hash text CHECK (successor_access_hash ~ '^[0-9a-f]{64}$'),
    ADD COLUMN successor_refresh_hash text CHECK (successor_refresh_hash ~ '^[0-9a-f]{64}$'),
    ADD COLUMN successor_sealed text CHECK (length(successor_sealed) <= 1024);
CREATE INDEX refresh_tokens_expiry_idx ON auth.refresh_tokens (expires_at);
CREATE INDEX access_tokens_expiry_idx ON auth.access_tokens (expires_at);

DROP FUNCTION auth.refresh_grant(text, text, text);
CREATE FUNCTION auth.refresh_grant(p_refresh_hash text, p_access_hash text, p_new_refresh_hash text,
                                   p_sealed_successor text)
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
    IF v_session.revoked_at IS NOT NULL THEN
        RETURN auth.failure(400, 'session_not_found', 'Session from session_id claim in JWT does not exist');
    END IF;
    SELECT * INTO v_user FROM auth.users WHERE id = v_session.user_id;
    IF v_token.used_at IS NOT NULL THEN
        -- Within the grace, while nobody has used the successor, its holder gets it again.
        SELECT a.expires_at INTO v_successor_expires
            FROM auth.refresh_tokens r JOIN auth.access_tokens a ON a.token_hash = v_token.successor_access_hash
            WHERE r.token_hash = v_token.successor_refresh_hash AND r.used_at IS NULL AND r.expires_at > now()
              AND a.expires_at > now();
        IF FOUND AND v_token.successor_sealed IS NOT NULL AND NOT auth.is_banned(v_user)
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
    IF auth.is_banned(v_user) THEN
        RETURN auth.failure(400, 'user_banned', 'User is banned');
    END IF;
    UPDATE auth.refresh_tokens SET used_at = now(), successor_access_hash = p_access_hash,
            successor_refresh_hash = p_new_refresh_hash, successor_sealed = p_sealed_successor
        WHERE token_hash = p_refresh_hash;
    RETURN auth.issue_tokens(v_session.id, p_access_hash, p_new_refresh_hash);
END
$$;
REVOKE ALL ON FUNCTION auth.refresh_grant(text, text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION auth.refresh_grant(text, text, text, text) TO korvane_gateway;

-- Removes expired tokens, sessions without a live refresh token (and revoked ones a day after)
-- and expired signed links; the counts, for the log.
CREATE FUNCTION auth.purge_expired() RETURNS jsonb
    LANGUAGE plpgsql
    AS $$
DECLARE
    v_access bigint;
    v_refresh bigint;
    v_sessions bigint;
    v_links bigint;
BEGIN
    DELETE FROM auth.access_tokens WHERE expires_at <= now();
    GET DIAGNOSTICS v_access = ROW_COUNT;
    DELETE FROM auth.refresh_tokens WHERE expires_at <= now();
    GET DIAGNOSTICS v_refresh = ROW_COUNT;
    DELETE FROM auth.sessions s
        WHERE (s.revoked_at IS NOT NULL AND s.revoked_at <= now() - interval '1 day')
           OR NOT EXISTS (SELECT 1 FROM auth.refresh_tokens r WHERE r.session_id = s.id);
    GET DIAGNOSTICS v_sessions = ROW_COUNT;
    DELETE FROM storage.signed_links WHERE expires_at <= now();
    GET DIAGNOSTICS v_links = ROW_COUNT;
    RETURN jsonb_build_object('accessTokens', v_access, 'refreshTokens', v_refresh,
        'sessions', v_sessions, 'signedLinks', v_links);
END
$$;
REVOKE ALL ON FUNCTION auth.purge_expired() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION auth.purge_expired() TO korvane_gateway;
CREATE INDEX signed_links_expiry_idx ON storage.signed_links (expires_at);

-- The most bytes one owner's objects may hold together.
CREATE TABLE storage.settings (
    id boolean PRIMARY KEY DEFAULT true CHECK (id),
    owner_quota_bytes bigint NOT NULL DEFAULT 10737418240 CHECK (owner_quota_bytes > 0)
);
INSERT INTO storage.settings DEFAULT VALUES;
GRANT SELECT ON storage.settings TO korvane_gateway;
CREATE INDEX objects_owner_idx ON storage.objects (owner);
