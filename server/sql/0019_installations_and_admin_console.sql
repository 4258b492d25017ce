-- Installation reports and the administrators' console. Each signed-in installation reports
-- its build; one row per user, installation and channel keeps the first and the last report.
-- Administrators list accounts (found by e-mail, a page at a time, with what an account review
-- says of each) and the installations of up to 100 accounts.
--
-- The console's procedures read across owners (accounts, sessions, teams, objects), so they
-- run as korvane_administration: a role without superuser that reads past row security and
-- holds only what is granted to it here; their search path is fixed and they check the caller
-- themselves (42501), refusing a request out of shape with 22023.

DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'korvane_administration') THEN
        CREATE ROLE korvane_administration NOLOGIN NOINHERIT BYPASSRLS;
    END IF;
END
$$;
ALTER ROLE korvane_administration NOLOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION BYPASSRLS;

CREATE TABLE public.korvane_viewer_installations (
    user_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
    installation_id text NOT NULL
        CHECK (installation_id ~ '^viewer-[a-f0-9]{8}-[a-f0-9]{4}-4[a-f0-9]{3}-[89ab][a-f0-9]{3}-[a-f0-9]{12}$'),
    channel text NOT NULL CHECK (channel IN ('dev', 'work')),
    version text NOT NULL
        CHECK (length(version) <= 20
               AND version ~ '^(0|[1-9][0-9]{0,5})\.(0|[1-9][0-9]{0,5})\.(0|[1-9][0-9]{0,5})$'),
    build_number integer NOT NULL CHECK (build_number >= 1),
    source_commit text NOT NULL CHECK (source_commit ~ '^[a-f0-9]{40}$'),
    first_seen_at timestamptz NOT NULL DEFAULT now(),
    last_seen_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (user_id, installation_id, channel),
    CHECK (first_seen_at <= last_seen_at)
);
ALTER TABLE public.korvane_viewer_installations ENABLE ROW LEVEL SECURITY;
CREATE POLICY korvane_viewer_installations_owner ON public.korvane_viewer_installations
    USING (user_id = public.korvane_auth_uid()) WITH CHECK (user_id = public.korvane_auth_uid());
GRANT SELECT, INSERT, UPDATE ON public.korvane_viewer_installations TO korvane_authenticated;

-- The caller's report of its installation's build; runs as the caller, who writes only its own
-- rows. A later report of the same installation and channel moves its last report.
CREATE FUNCTION public.record_korvane_viewer_installation(p_installation_id text, p_version text,
        p_build_number integer, p_channel text, p_source_commit text) RETURNS jsonb
    LANGUAGE plpgsql
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_auth_uid();
BEGIN
    IF v_user IS NULL THEN
        RAISE EXCEPTION 'Sign-in required' USING ERRCODE = '42501';
    END IF;
    IF p_installation_id IS NULL
       OR p_installation_id !~ '^viewer-[a-f0-9]{8}-[a-f0-9]{4}-4[a-f0-9]{3}-[89ab][a-f0-9]{3}-[a-f0-9]{12}$'
       OR p_version IS NULL OR length(p_version) > 20
       OR p_version !~ '^(0|[1-9][0-9]{0,5})\.(0|[1-9][0-9]{0,5})\.(0|[1-9][0-9]{0,5})$'
       OR p_build_number IS NULL OR p_build_number < 1
       OR p_channel IS NULL OR p_channel NOT IN ('dev', 'work')
       OR p_source_commit IS NULL OR p_source_commit !~ '^[a-f0-9]{40}$' THEN
        RAISE EXCEPTION 'Invalid installation report' USING ERRCODE = '22023';
    END IF;
    INSERT INTO public.korvane_viewer_installations AS i
            (user_id, installation_id, channel, version, build_number, source_commit)
        VALUES (v_user, p_installation_id, p_channel, p_version, p_build_number, p_source_commit)
        ON CONFLICT (user_id, installation_id, channel) DO UPDATE
            SET version = excluded.version, build_number = excluded.build_number,
                source_commit = excluded.source_commit,
                last_seen_at = greatest(now(), i.first_seen_at);
    RETURN jsonb_build_object('recorded', true);
END
$$;
REVOKE EXECUTE ON FUNCTION public.record_korvane_viewer_installation(text, text, integer, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.record_korvane_viewer_installation(text, text, integer, text, text)
    TO korvane_authenticated;

-- What the administration procedures read.
GRANT USAGE ON SCHEMA auth, storage TO korvane_administration;
GRANT SELECT (id, email, banned_until, created_at) ON auth.users TO korvane_administration;
GRANT SELECT (user_id, created_at) ON auth.sessions TO korvane_administration;
GRANT SELECT (name) ON storage.objects TO korvane_administration;
GRANT EXECUTE ON FUNCTION public.korvane_auth_uid() TO korvane_administration;
GRANT SELECT ON public.korvane_admins, public.korvane_viewer_installations, public.korvane_teams,
    public.korvane_team_members, public.korvane_team_project_shares, public.korvane_project_heads
    TO korvane_administration;

-- The caller, when it is an administrator; else 42501 with the code the clients read.
CREATE FUNCTION public.korvane_require_viewer_admin() RETURNS uuid
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_auth_uid();
BEGIN
    IF v_user IS NULL OR NOT EXISTS (SELECT 1 FROM public.korvane_admins WHERE user_id = v_user) THEN
        RAISE EXCEPTION 'korvane_viewer_admin_required' USING ERRCODE = '42501';
    END IF;
    RETURN v_user;
END
$$;
ALTER FUNCTION public.korvane_require_viewer_admin() OWNER TO korvane_administration;
REVOKE EXECUTE ON FUNCTION public.korvane_require_viewer_admin() FROM PUBLIC;

-- What an account review says of an account, for the caller (an administrator): its state,
-- what protects it, what each action may do now and what a deletion would remove. Later
-- migrations add the unfinished operations. Null for an unknown account.
CREATE FUNCTION public.korvane_account_review_of(p_caller uuid, p_user uuid) RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_id uuid;
    v_email text;
    v_banned_until timestamptz;
    v_status text;
    v_admin boolean;
    v_protected boolean;
    v_team_ownership boolean;
BEGIN
    SELECT u.id, u.email, u.banned_until INTO v_id, v_email, v_banned_until
        FROM auth.users u WHERE u.id = p_user;
    IF v_id IS NULL THEN
        RETURN NULL;
    END IF;
    v_status := CASE WHEN v_banned_until IS NOT NULL AND v_banned_until > now()
                     THEN 'blocked' ELSE 'active' END;
    v_admin := EXISTS (SELECT 1 FROM public.korvane_admins WHERE user_id = p_user);
    v_protected := v_admin OR p_user = p_caller;
    v_team_ownership := EXISTS (
        SELECT 1 FROM public.korvane_team_members o
          JOIN public.korvane_team_members m ON m.team_id = o.team_id AND m.user_id <> o.user_id
         WHERE o.user_id = p_user AND o.role = 'owner' AND o.status = 'active' AND m.status = 'active');
    RETURN jsonb_build_object(
        'user_id', v_id,
        'email', v_email,
        'account_status', v_status,
        'is_admin', v_admin,
        'can_block', NOT v_protected AND v_status = 'active',
        'can_unblock', NOT v_protected AND v_status = 'blocked',
        'can_delete', NOT v_protected AND NOT v_team_ownership,
        'delete_block_reason', CASE WHEN v_team_ownership THEN 'team_ownership' END,
        'owned_project_count', (SELECT count(*) FROM public.korvane_project_heads WHERE user_id = p_user),
        'owned_team_count', (SELECT count(*) FROM public.korvane_team_members
                              WHERE user_id = p_user AND role = 'owner' AND status = 'active'),
        'owned_storage_object_count', (SELECT count(*) FROM storage.objects
                                        WHERE split_part(name, '/', 1) = p_user::text),
        'affected_shared_project_count', (SELECT count(DISTINCT (owner_id, project_id))
                                            FROM public.korvane_team_project_shares
                                           WHERE owner_id = p_user),
        'pending_request_id', NULL,
        'pending_action', NULL);
END
$$;
ALTER FUNCTION public.korvane_account_review_of(uuid, uuid) OWNER TO korvane_administration;
REVOKE EXECUTE ON FUNCTION public.korvane_account_review_of(uuid, uuid) FROM PUBLIC;

-- One page of accounts whose e-mail holds the query (without case), ordered by e-mail, with
-- the number of all matches; each row carries its account review.
CREATE FUNCTION public.admin_list_korvane_viewer_users(p_query text, p_offset integer, p_limit integer)
    RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_caller uuid := public.korvane_require_viewer_admin();
    v_query text := lower(btrim(coalesce(p_query, '')));
    v_total bigint;
    v_items jsonb;
BEGIN
    IF length(v_query) > 200 OR p_offset IS NULL OR p_offset < 0 OR p_limit IS NULL
       OR p_limit NOT BETWEEN 1 AND 100 THEN
        RAISE EXCEPTION 'invalid_input' USING ERRCODE = '22023';
    END IF;
    SELECT count(*) INTO v_total FROM auth.users u WHERE strpos(lower(u.email), v_query) > 0;
    SELECT coalesce(jsonb_agg(
               public.korvane_account_review_of(v_caller, u.id)
               || jsonb_build_object('created_at', u.created_at,
                      'last_sign_in_at', (SELECT max(s.created_at) FROM auth.sessions s WHERE s.user_id = u.id))
               ORDER BY lower(u.email), u.id), '[]'::jsonb)
        INTO v_items
        FROM (SELECT u.id, u.email, u.created_at FROM auth.users u
               WHERE strpos(lower(u.email), v_query) > 0
               ORDER BY lower(u.email), u.id OFFSET p_offset LIMIT p_limit) u;
    RETURN jsonb_build_object('items', v_items, 'total', v_total);
END
$$;
ALTER FUNCTION public.admin_list_korvane_viewer_users(text, integer, integer) OWNER TO korvane_administration;
REVOKE EXECUTE ON FUNCTION public.admin_list_korvane_viewer_users(text, integer, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.admin_list_korvane_viewer_users(text, integer, integer) TO korvane_authenticated;

-- The installation rows of 1 to 100 accounts (lower-case UUIDs, each once), newest report first.
CREATE FUNCTION public.admin_list_korvane_viewer_installations(p_user_ids text[]) RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_caller uuid := public.korvane_require_viewer_admin();
BEGIN
    IF p_user_ids IS NULL OR cardinality(p_user_ids) NOT BETWEEN 1 AND 100
       OR (SELECT count(DISTINCT id) FROM unnest(p_user_ids) id) <> cardinality(p_user_ids)
       OR EXISTS (SELECT 1 FROM unnest(p_user_ids) id
                   WHERE id IS NULL
                      OR id !~ '^[a-f0-9]{8}-[a-f0-9]{4}-[1-5][a-f0-9]{3}-[89ab][a-f0-9]{3}-[a-f0-9]{12}$') THEN
        RAISE EXCEPTION 'invalid_input' USING ERRCODE = '22023';
    END IF;
    RETURN jsonb_build_object('items', coalesce((
        SELECT jsonb_agg(jsonb_build_object('user_id', i.user_id, 'installation_id', i.installation_id,
                   'channel', i.channel, 'version', i.version, 'build_number', i.build_number,
                   'source_commit', i.source_commit, 'first_seen_at', i.first_seen_at,
                   'last_seen_at', i.last_seen_at) ORDER BY i.user_id, i.last_seen_at DESC)
          FROM (SELECT * FROM public.korvane_viewer_installations
                 WHERE user_id::text = ANY (p_user_ids)
                 ORDER BY user_id, last_seen_at DESC LIMIT 3200) i), '[]'::jsonb));
END
$$;
ALTER FUNCTION public.admin_list_korvane_viewer_installations(text[]) OWNER TO korvane_administration;
REVOKE EXECUTE ON FUNCTION public.admin_list_korvane_viewer_installations(text[]) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.admin_list_korvane_viewer_installations(text[]) TO korvane_authenticated;
