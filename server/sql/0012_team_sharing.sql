-- The least of team sharing that members opening shared projects need: teams, their members,
-- the projects owners share with a team and when that access ends; the two procedures a member
-- reads a shared project and its card with; and the storage rule that a member may read (and
-- sign links to) the objects of a project shared with an active membership while its access
-- has not ended. Teams are managed elsewhere; later files extend these tables and procedures.

CREATE TABLE public.korvane_teams (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    name text NOT NULL CHECK (length(btrim(name)) BETWEEN 1 AND 80),
    created_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE public.korvane_team_members (
    team_id uuid NOT NULL REFERENCES public.korvane_teams ON DELETE CASCADE,
    user_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
    role text NOT NULL CHECK (role IN ('owner', 'admin', 'member')),
    status text NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'revoked')),
    joined_at timestamptz NOT NULL DEFAULT now(),
    revoked_at timestamptz,
    PRIMARY KEY (team_id, user_id)
);

-- A project of its owner shared with a team; access ends at `expires_at` (none: no end).
CREATE TABLE public.korvane_team_project_shares (
    team_id uuid NOT NULL REFERENCES public.korvane_teams ON DELETE CASCADE,
    owner_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
    project_id text NOT NULL CHECK (project_id ~ '^[A-Za-z0-9._-]{1,100}$'),
    expires_at timestamptz,
    created_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (team_id, owner_id, project_id)
);
CREATE INDEX korvane_team_project_shares_project ON public.korvane_team_project_shares (owner_id, project_id);

-- Nobody reads these tables directly: members reach them only through the procedures below.
ALTER TABLE public.korvane_teams ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.korvane_team_members ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.korvane_team_project_shares ENABLE ROW LEVEL SECURITY;

-- The share through which `p_user` may see the owner's project in that team now: an active
-- membership and a share whose access has not ended. Not reachable over the API.
CREATE FUNCTION public.korvane_team_current_share(p_user uuid, p_team uuid, p_owner uuid, p_project text)
    RETURNS public.korvane_team_project_shares
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
        SELECT s.* FROM public.korvane_team_project_shares s
          JOIN public.korvane_team_members m ON m.team_id = s.team_id AND m.user_id = p_user
         WHERE s.team_id = p_team AND s.owner_id = p_owner AND s.project_id = p_project
           AND m.status = 'active' AND (s.expires_at IS NULL OR s.expires_at > now())
    $$;
REVOKE EXECUTE ON FUNCTION public.korvane_team_current_share(uuid, uuid, uuid, text) FROM PUBLIC;

-- The shared project as a member sees it: team, project, the owner's current revision, the
-- owner's archived photos and the access end. Raises 42501 without access.
CREATE FUNCTION public.korvane_team_shared_project(p_user uuid, p_team uuid, p_owner uuid, p_project text)
    RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_share public.korvane_team_project_shares;
    v_backup public.korvane_project_backups;
    v_team_name text;
BEGIN
    IF p_user IS NULL THEN
        RAISE EXCEPTION 'Sign-in required' USING ERRCODE = '42501';
    END IF;
    v_share := public.korvane_team_current_share(p_user, p_team, p_owner, p_project);
    IF v_share.team_id IS NULL THEN
        RAISE EXCEPTION 'No access to this shared project' USING ERRCODE = '42501';
    END IF;
    SELECT b.* INTO v_backup FROM public.korvane_project_heads h
      JOIN public.korvane_project_backups b ON b.id = h.backup_id AND b.revision_key = h.revision_key
     WHERE h.user_id = p_owner AND h.project_id = p_project;
    IF v_backup.id IS NULL THEN
        RAISE EXCEPTION 'The shared project has no current revision' USING ERRCODE = 'PT404';
    END IF;
    SELECT name INTO v_team_name FROM public.korvane_teams WHERE id = p_team;
    RETURN jsonb_build_object(
        'team_id', p_team, 'team_name', v_team_name, 'owner_id', p_owner, 'project_id', p_project,
        'project_name', v_backup.project_name, 'expires_at', v_share.expires_at,
        'backup', jsonb_build_object('id', v_backup.id, 'user_id', v_backup.user_id,
            'project_id', v_backup.project_id, 'project_name', v_backup.project_name,
            'storage_path', v_backup.storage_path, 'revision_key', v_backup.revision_key,
            'byte_length', v_backup.byte_length, 'sha256', v_backup.sha256,
            'project_updated_at', v_backup.project_updated_at, 'created_at', v_backup.created_at),
        'archived_photo_ids', coalesce((SELECT jsonb_agg(a.item_id ORDER BY a.item_id)
            FROM public.korvane_cloud_archive_items a
            WHERE a.user_id = p_owner AND a.project_id = p_project AND a.item_type = 'photo'), '[]'::jsonb),
        'access_expires_at', v_share.expires_at);
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_team_shared_project(uuid, uuid, uuid, text) FROM PUBLIC;

CREATE FUNCTION public.viewer_team_resolve_project(p_team_id uuid, p_owner_id uuid, p_project_id text)
    RETURNS jsonb
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$ SELECT public.korvane_team_shared_project(public.korvane_auth_uid(), p_team_id, p_owner_id, p_project_id) $$;
GRANT EXECUTE ON FUNCTION public.viewer_team_resolve_project(uuid, uuid, text) TO korvane_authenticated;

-- The card of a shared project: the project, the published preview of its current revision
-- (only while no photo is archived, as it may show one), the owner's card image (unless its
-- photo is archived) and the preview's capture count.
CREATE FUNCTION public.viewer_team_project_preview(p_team_id uuid, p_owner_id uuid, p_project_id text)
    RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_project jsonb := public.korvane_team_shared_project(public.korvane_auth_uid(), p_team_id, p_owner_id, p_project_id);
    v_preview jsonb;
    v_card jsonb;
BEGIN
    IF jsonb_array_length(v_project -> 'archived_photo_ids') = 0 THEN
        SELECT to_jsonb(p) INTO v_preview FROM public.korvane_project_previews p
         WHERE p.backup_id = (v_project -> 'backup' ->> 'id')::uuid AND p.user_id = p_owner_id;
    END IF;
    SELECT to_jsonb(c) INTO v_card FROM public.korvane_project_card_images c
     WHERE c.user_id = p_owner_id AND c.project_id = p_project_id AND c.asset_id IS NOT NULL
       AND NOT (v_project -> 'archived_photo_ids') ? c.capture_id;
    RETURN jsonb_build_object('project', v_project, 'preview', v_preview, 'card_image', v_card,
        'capture_count', v_preview -> 'capture_count');
END
$$;
GRANT EXECUTE ON FUNCTION public.viewer_team_project_preview(uuid, uuid, text) TO korvane_authenticated;

-- Whether the signed-in user reads an object of another owner's project through a team: the
-- path's first two segments name the owner and the project. Not reachable over the API.
CREATE FUNCTION storage.korvane_team_can_read(p_name text) RETURNS boolean
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_owner text := split_part(p_name, '/', 1);
    v_project text := split_part(p_name, '/', 2);
BEGIN
    IF public.korvane_auth_uid() IS NULL OR split_part(p_name, '/', 3) = ''
       OR v_owner !~ '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$' THEN
        RETURN false;
    END IF;
    RETURN EXISTS (
        SELECT 1 FROM public.korvane_team_project_shares s
          JOIN public.korvane_team_members m ON m.team_id = s.team_id
         WHERE m.user_id = public.korvane_auth_uid() AND m.status = 'active'
           AND s.owner_id = v_owner::uuid AND s.project_id = v_project
           AND (s.expires_at IS NULL OR s.expires_at > now()));
END
$$;
REVOKE EXECUTE ON FUNCTION storage.korvane_team_can_read(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION storage.korvane_team_can_read(text) TO korvane_authenticated;

CREATE OR REPLACE FUNCTION storage.korvane_storage_can_read(p_bucket text, p_name text) RETURNS boolean
    LANGUAGE sql STABLE
    AS $$
        SELECT public.korvane_auth_uid() IS NOT NULL
           AND (split_part(p_name, '/', 1) = public.korvane_auth_uid()::text
                OR storage.korvane_team_can_read(p_name))
    $$;
