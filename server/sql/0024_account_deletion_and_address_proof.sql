-- An account's deletion goes through its synced rows; a blocked account's refresh says so.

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
