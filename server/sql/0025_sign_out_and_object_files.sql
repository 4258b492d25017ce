-- A replaced object's file is released by the statement that replaces its row, so that every
-- file a replacement leaves is deleted by the gateway's housekeeping, whatever order parallel
-- writers of one path commit in. Files are looked up by name when housekeeping sweeps files
-- that no row names.

CREATE FUNCTION storage.korvane_release_replaced_file() RETURNS trigger
    LANGUAGE plpgsql
    AS $$
BEGIN
    INSERT INTO storage.released_files (file) VALUES (OLD.file) ON CONFLICT DO NOTHING;
    RETURN NULL;
END
$$;
REVOKE EXECUTE ON FUNCTION storage.korvane_release_replaced_file() FROM PUBLIC;
CREATE TRIGGER korvane_release_replaced_file AFTER UPDATE OF file ON storage.objects
    FOR EACH ROW WHEN (OLD.file IS DISTINCT FROM NEW.file)
    EXECUTE FUNCTION storage.korvane_release_replaced_file();
GRANT INSERT ON storage.released_files TO korvane_gateway;

CREATE INDEX objects_file_idx ON storage.objects (file);

-- A sign-out ends the session of an access token that has expired but whose session was not
-- ended: a client that signs out after its token expired, without refreshing first, still ends
-- its session. The expired token is no sign-in for anything else (auth.token_user).
CREATE OR REPLACE FUNCTION auth.logout(p_access_hash text, p_scope text) RETURNS boolean
    LANGUAGE plpgsql
    AS $$
DECLARE
    v_user uuid;
    v_session uuid;
BEGIN
    SELECT s.user_id, s.id INTO v_user, v_session
        FROM auth.access_tokens a JOIN auth.sessions s ON s.id = a.session_id
        WHERE a.token_hash = p_access_hash AND s.revoked_at IS NULL;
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

-- The purge keeps the newest access token of a session that was not ended, expired or not: it
-- is the one the session's client holds and signs out with. Older ones, and those of ended
-- sessions, go once expired; the rest go with their session.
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
    RETURN jsonb_build_object('accessTokens', v_access, 'refreshTokens', v_refresh,
        'sessions', v_sessions, 'signedLinks', v_links);
END
$$;
