-- Teams managed by their owners and administrators. A team's projects are attached by their
-- owners; each member sees one only through a grant of their own, which may end. People join
-- by invitations addressed to an e-mail (14 days, versioned, with their e-mail state and send
-- history, at most three reminders 24 hours apart), accepted only by the account whose
-- confirmed e-mail it names. Every change leaves a line in the team's access history.
--
-- Roles: an owner manages administrators and members, an administrator manages plain members;
-- nobody changes or removes an owner, and nobody re-roles or removes themselves. Procedures read
-- across owners, so they run as korvane_definer with their search path fixed, check the caller
-- themselves (42501) and raise explicit SQLSTATEs: 22023 for invalid input, 40001 for a stale
-- expected version, PT409 for a state that does not allow the change, P0001 for a rate limit.

-- Team names hold no control character.
ALTER TABLE public.korvane_teams
    ADD CONSTRAINT korvane_teams_name_plain CHECK (name !~ '[\x01-\x1f\x7f-\x9f]') NOT VALID;
ALTER TABLE public.korvane_teams ADD COLUMN created_by uuid REFERENCES auth.users ON DELETE SET NULL;

-- One member's view of one attached project, until its end (none: no end). A project's owner
-- sees it anyway and holds no grant.
CREATE TABLE public.korvane_team_grants (
    team_id uuid NOT NULL,
    user_id uuid NOT NULL,
    owner_id uuid NOT NULL,
    project_id text NOT NULL,
    expires_at timestamptz,
    granted_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (team_id, user_id, owner_id, project_id),
    FOREIGN KEY (team_id, user_id) REFERENCES public.korvane_team_members ON DELETE CASCADE,
    FOREIGN KEY (team_id, owner_id, project_id)
        REFERENCES public.korvane_team_project_shares ON DELETE CASCADE,
    CHECK (user_id <> owner_id)
);
CREATE INDEX korvane_team_grants_user ON public.korvane_team_grants (user_id, owner_id, project_id);

CREATE TABLE public.korvane_team_invitations (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    team_id uuid NOT NULL REFERENCES public.korvane_teams ON DELETE CASCADE,
    email text NOT NULL CHECK (length(email) <= 254 AND email = lower(email)
                               AND email ~ '^[^\s@]+@[^\s@]+\.[^\s@]+$'
                               AND email !~ '[\x01-\x1f\x7f-\x9f]'),
    status text NOT NULL DEFAULT 'pending'
        CHECK (status IN ('pending', 'accepted', 'revoked', 'expired')),
    version bigint NOT NULL DEFAULT 1 CHECK (version >= 1),
    expires_at timestamptz NOT NULL,
    invited_by uuid REFERENCES auth.users ON DELETE SET NULL,
    renewed_from uuid REFERENCES public.korvane_team_invitations ON DELETE SET NULL,
    created_at timestamptz NOT NULL DEFAULT now(),
    updated_at timestamptz NOT NULL DEFAULT now(),
    accepted_at timestamptz,
    accepted_by uuid REFERENCES auth.users ON DELETE SET NULL,
    revoked_at timestamptz,
    email_status text NOT NULL DEFAULT 'not_sent'
        CHECK (email_status IN ('not_sent', 'sending', 'sent', 'uncertain', 'failed')),
    email_attempted_at timestamptz,
    email_sent_at timestamptz,
    email_last_sent_at timestamptz,
    email_next_reminder_at timestamptz,
    email_reminder_count integer NOT NULL DEFAULT 0 CHECK (email_reminder_count BETWEEN 0 AND 3),
    -- A reminder was prepared: the next e-mail of this invitation is that reminder.
    reminder_prepared boolean NOT NULL DEFAULT false
);
-- One pending invitation per team and address.
CREATE UNIQUE INDEX korvane_team_invitations_pending
    ON public.korvane_team_invitations (team_id, email) WHERE status = 'pending';
CREATE INDEX korvane_team_invitations_email ON public.korvane_team_invitations (email);

CREATE TABLE public.korvane_team_invitation_projects (
    invitation_id uuid NOT NULL REFERENCES public.korvane_team_invitations ON DELETE CASCADE,
    owner_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
    project_id text NOT NULL CHECK (project_id ~ '^[A-Za-z0-9._-]{1,100}$'),
    expires_at timestamptz,
    position integer NOT NULL,
    PRIMARY KEY (invitation_id, owner_id, project_id)
);

-- Each attempt to send an invitation's e-mail, in order.
CREATE TABLE public.korvane_team_invitation_emails (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    invitation_id uuid NOT NULL REFERENCES public.korvane_team_invitations ON DELETE CASCADE,
    is_reminder boolean NOT NULL,
    status text NOT NULL CHECK (status IN ('sending', 'sent', 'uncertain', 'failed')),
    attempted_at timestamptz NOT NULL DEFAULT clock_timestamp(),
    finished_at timestamptz,
    sent_at timestamptz
);
CREATE INDEX korvane_team_invitation_emails_invitation
    ON public.korvane_team_invitation_emails (invitation_id, id);

-- The letters the e-mail function hands over; a deployment's mailer delivers them.
CREATE TABLE public.korvane_team_email_outbox (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    invitation_id uuid NOT NULL REFERENCES public.korvane_team_invitations ON DELETE CASCADE,
    recipient text NOT NULL,
    subject text NOT NULL,
    body text NOT NULL,
    is_reminder boolean NOT NULL,
    created_at timestamptz NOT NULL DEFAULT now(),
    delivered_at timestamptz
);

-- How the mail sender stands: "outbox" takes letters; the other states are what a sender can
-- report (not configured, its sign-in refused, a send refused, accepted without confirmation,
-- an outcome unknown). Test clusters set them through the gateway's hooks.
CREATE TABLE public.korvane_team_email_sender (
    id boolean PRIMARY KEY DEFAULT true CHECK (id),
    state text NOT NULL DEFAULT 'outbox'
        CHECK (state IN ('outbox', 'not_configured', 'auth_failed', 'send_failed', 'sending',
                         'uncertain'))
);
INSERT INTO public.korvane_team_email_sender DEFAULT VALUES;

CREATE TABLE public.korvane_team_audit (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    team_id uuid NOT NULL REFERENCES public.korvane_teams ON DELETE CASCADE,
    action text NOT NULL CHECK (length(action) BETWEEN 1 AND 80),
    actor_email text,
    target_email text,
    project_name text,
    created_at timestamptz NOT NULL DEFAULT clock_timestamp()
);
CREATE INDEX korvane_team_audit_team ON public.korvane_team_audit (team_id, id DESC);

-- Nobody reads these tables directly; the procedures below are the only way in.
ALTER TABLE public.korvane_team_grants ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.korvane_team_invitations ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.korvane_team_invitation_projects ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.korvane_team_invitation_emails ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.korvane_team_email_outbox ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.korvane_team_email_sender ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.korvane_team_audit ENABLE ROW LEVEL SECURITY;

GRANT SELECT, INSERT, UPDATE ON public.korvane_teams TO korvane_definer;
GRANT SELECT, INSERT, UPDATE ON public.korvane_team_members TO korvane_definer;
GRANT SELECT, INSERT ON public.korvane_team_project_shares TO korvane_definer;
GRANT SELECT, INSERT, UPDATE, DELETE ON public.korvane_team_grants, public.korvane_team_invitations,
    public.korvane_team_invitation_projects TO korvane_definer;
GRANT SELECT, INSERT, UPDATE ON public.korvane_team_invitation_emails TO korvane_definer;
GRANT SELECT, INSERT ON public.korvane_team_email_outbox, public.korvane_team_audit TO korvane_definer;
GRANT SELECT ON public.korvane_team_email_sender, public.korvane_structure_snapshots,
    public.korvane_folder_archives TO korvane_definer;
GRANT USAGE ON SCHEMA auth TO korvane_definer;
GRANT SELECT (id, email, confirmed_at) ON auth.users TO korvane_definer;

-- ---------------------------------------------------------------------------------------------
-- Helpers: run as korvane_definer, never offered as API calls.

-- The account's lower-cased e-mail.
CREATE FUNCTION public.korvane_team_email_of(p_user uuid) RETURNS text
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$ SELECT lower(email) FROM auth.users WHERE id = p_user $$;

-- The user's role in the team while the membership is active, else null.
CREATE FUNCTION public.korvane_team_role_of(p_team uuid, p_user uuid) RETURNS text
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
        SELECT role FROM public.korvane_team_members
         WHERE team_id = p_team AND user_id = p_user AND status = 'active'
    $$;

-- The caller's role in a team the caller manages (owner or admin), else 42501.
CREATE FUNCTION public.korvane_team_require_manager(p_team uuid) RETURNS text
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_role text := public.korvane_team_role_of(p_team, public.korvane_require_user());
BEGIN
    IF v_role IS NULL OR v_role NOT IN ('owner', 'admin') THEN
        RAISE EXCEPTION 'Only the team''s owner and administrators manage it' USING ERRCODE = '42501';
    END IF;
    RETURN v_role;
END
$$;

-- The name a project shows: its current revision's name, else its id.
CREATE FUNCTION public.korvane_team_project_name(p_owner uuid, p_project text) RETURNS text
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
        SELECT left(coalesce((SELECT b.project_name FROM public.korvane_project_heads h
            JOIN public.korvane_project_backups b ON b.id = h.backup_id
            WHERE h.user_id = p_owner AND h.project_id = p_project), p_project), 80)
    $$;

CREATE FUNCTION public.korvane_team_audit_add(p_team uuid, p_action text, p_target_email text,
        p_owner uuid DEFAULT NULL, p_project text DEFAULT NULL) RETURNS void
    LANGUAGE sql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
        INSERT INTO public.korvane_team_audit (team_id, action, actor_email, target_email, project_name)
        VALUES (p_team, p_action, public.korvane_team_email_of(public.korvane_auth_uid()),
                p_target_email,
                CASE WHEN p_project IS NULL THEN NULL
                     ELSE public.korvane_team_project_name(p_owner, p_project) END)
    $$;

-- A team project as the records write it.
CREATE FUNCTION public.korvane_team_project_json(p_owner uuid, p_project text, p_expires_at timestamptz)
        RETURNS jsonb
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
        SELECT jsonb_build_object('owner_id', p_owner, 'project_id', p_project,
            'project_name', public.korvane_team_project_name(p_owner, p_project),
            'expires_at', p_expires_at)
    $$;

CREATE FUNCTION public.korvane_team_invitation_json(p_id uuid) RETURNS jsonb
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
        SELECT jsonb_build_object('id', i.id, 'team_id', i.team_id, 'team_name', t.name,
            'email', i.email, 'status', i.status, 'expires_at', i.expires_at,
            'projects', coalesce((SELECT jsonb_agg(public.korvane_team_project_json(
                    p.owner_id, p.project_id, p.expires_at) ORDER BY p.position)
                FROM public.korvane_team_invitation_projects p WHERE p.invitation_id = i.id), '[]'),
            'project_count', (SELECT count(*) FROM public.korvane_team_invitation_projects p
                WHERE p.invitation_id = i.id),
            'email_status', i.email_status, 'email_sent_at', i.email_sent_at,
            'version', i.version, 'created_at', i.created_at, 'updated_at', i.updated_at,
            'accepted_at', i.accepted_at, 'revoked_at', i.revoked_at,
            'email_attempted_at', i.email_attempted_at, 'email_last_sent_at', i.email_last_sent_at,
            'email_next_reminder_at', i.email_next_reminder_at,
            'email_reminder_count', i.email_reminder_count,
            'email_history', coalesce((SELECT jsonb_agg(jsonb_build_object(
                    'attempted_at', e.attempted_at, 'status', e.status,
                    'is_reminder', e.is_reminder, 'finished_at', e.finished_at,
                    'sent_at', e.sent_at) ORDER BY e.id)
                FROM public.korvane_team_invitation_emails e WHERE e.invitation_id = i.id), '[]'))
          FROM public.korvane_team_invitations i JOIN public.korvane_teams t ON t.id = i.team_id
         WHERE i.id = p_id
    $$;

-- Pending invitations of the team whose acceptance time has passed are expired now.
CREATE FUNCTION public.korvane_team_expire_invitations(p_team uuid) RETURNS void
    LANGUAGE sql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
        UPDATE public.korvane_team_invitations
           SET status = 'expired', version = version + 1, updated_at = now()
         WHERE team_id = p_team AND status = 'pending' AND expires_at <= now()
    $$;

-- A project selection of an invitation: 1 to 200 distinct projects of the caller or of the
-- team, each with an end of access that is none or ahead. The caller's own projects that the
-- team does not hold yet are attached. Gives the selection in its order.
CREATE FUNCTION public.korvane_team_selection(p_team uuid, p_projects jsonb)
        RETURNS TABLE (owner_id uuid, project_id text, expires_at timestamptz, "position" integer)
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_require_user();
    v_entry jsonb;
    v_owner uuid;
    v_project text;
    v_expires timestamptz;
    v_position integer := 0;
    v_seen text[] := '{}';
BEGIN
    IF jsonb_typeof(p_projects) IS DISTINCT FROM 'array'
       OR jsonb_array_length(p_projects) NOT BETWEEN 1 AND 200 THEN
        RAISE EXCEPTION 'A selection holds 1 to 200 projects' USING ERRCODE = '22023';
    END IF;
    FOR v_entry IN SELECT value FROM jsonb_array_elements(p_projects) LOOP
        IF jsonb_typeof(v_entry) IS DISTINCT FROM 'object'
           OR (SELECT count(*) FROM jsonb_object_keys(v_entry) k
                WHERE k NOT IN ('owner_id', 'project_id', 'expires_at')) > 0
           OR jsonb_typeof(v_entry -> 'owner_id') IS DISTINCT FROM 'string'
           OR jsonb_typeof(v_entry -> 'project_id') IS DISTINCT FROM 'string'
           OR (v_entry ? 'expires_at' AND jsonb_typeof(v_entry -> 'expires_at') NOT IN ('string', 'null'))
           OR v_entry ->> 'owner_id' !~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
           OR v_entry ->> 'project_id' !~ '^[A-Za-z0-9._-]{1,100}$'
           OR v_entry ->> 'project_id' IN ('.', '..') THEN
            RAISE EXCEPTION 'Invalid project in the selection' USING ERRCODE = '22023';
        END IF;
        v_owner := (v_entry ->> 'owner_id')::uuid;
        v_project := v_entry ->> 'project_id';
        BEGIN
            v_expires := (v_entry ->> 'expires_at')::timestamptz;
        EXCEPTION WHEN others THEN
            RAISE EXCEPTION 'Invalid end of access' USING ERRCODE = '22023';
        END;
        IF v_expires IS NOT NULL AND v_expires <= now() THEN
            RAISE EXCEPTION 'An end of access lies ahead' USING ERRCODE = '22023';
        END IF;
        IF v_owner::text || '/' || v_project = ANY (v_seen) THEN
            RAISE EXCEPTION 'A project is selected twice' USING ERRCODE = '22023';
        END IF;
        v_seen := v_seen || (v_owner::text || '/' || v_project);
        IF NOT EXISTS (SELECT 1 FROM public.korvane_team_project_shares s
                        WHERE s.team_id = p_team AND s.owner_id = v_owner AND s.project_id = v_project) THEN
            IF v_owner IS DISTINCT FROM v_user THEN
                RAISE EXCEPTION 'Only the team''s projects and one''s own are offered'
                    USING ERRCODE = '42501';
            END IF;
            IF NOT EXISTS (SELECT 1 FROM public.korvane_project_heads h
                            WHERE h.user_id = v_owner AND h.project_id = v_project) THEN
                RAISE EXCEPTION 'The project has no published revision' USING ERRCODE = '22023';
            END IF;
            INSERT INTO public.korvane_team_project_shares (team_id, owner_id, project_id)
                VALUES (p_team, v_owner, v_project);
            PERFORM public.korvane_team_audit_add(p_team, 'project_attached', NULL, v_owner, v_project);
        END IF;
        v_position := v_position + 1;
        owner_id := v_owner;
        project_id := v_project;
        expires_at := v_expires;
        "position" := v_position;
        RETURN NEXT;
    END LOOP;
END
$$;

-- An invitation locked for a change by a manager of its team; 42501 for others and unknown ids.
CREATE FUNCTION public.korvane_team_managed_invitation(p_id uuid)
        RETURNS public.korvane_team_invitations
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_invitation public.korvane_team_invitations;
BEGIN
    SELECT * INTO v_invitation FROM public.korvane_team_invitations WHERE id = p_id FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Unknown invitation' USING ERRCODE = '42501';
    END IF;
    PERFORM public.korvane_team_require_manager(v_invitation.team_id);
    RETURN v_invitation;
END
$$;

-- The user may read the owner's project through the team now: an active membership and an
-- active grant of the user's own on a project the team holds.
CREATE FUNCTION public.korvane_team_has_grant(p_user uuid, p_team uuid, p_owner uuid, p_project text)
        RETURNS boolean
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
        SELECT EXISTS (SELECT 1 FROM public.korvane_team_project_shares s
            JOIN public.korvane_team_members m ON m.team_id = s.team_id AND m.user_id = p_user
            JOIN public.korvane_team_grants g ON g.team_id = s.team_id AND g.user_id = p_user
                 AND g.owner_id = s.owner_id AND g.project_id = s.project_id
            WHERE s.team_id = p_team AND s.owner_id = p_owner AND s.project_id = p_project
              AND m.status = 'active' AND (s.expires_at IS NULL OR s.expires_at > now())
              AND (g.expires_at IS NULL OR g.expires_at > now()))
    $$;

-- Whose rows a read of a project's structure or folder archives reads: the caller's own without
-- a team, the owner's with a team through which the caller holds an active grant; else 42501.
CREATE FUNCTION public.korvane_team_read_scope(p_owner_id uuid, p_project_id text, p_team_id uuid)
        RETURNS uuid
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_require_user();
BEGIN
    IF p_team_id IS NULL AND p_owner_id = v_user THEN
        RETURN v_user;
    END IF;
    IF p_team_id IS NOT NULL AND p_owner_id IS NOT NULL AND p_owner_id <> v_user
       AND public.korvane_team_has_grant(v_user, p_team_id, p_owner_id, p_project_id) THEN
        RETURN p_owner_id;
    END IF;
    RAISE EXCEPTION 'Project not accessible' USING ERRCODE = '42501';
END
$$;

-- ---------------------------------------------------------------------------------------------
-- Access follows an active member's own grant: the share a member reads through, the shared
-- project (whose end of access is the earlier of the team's and the grant's), and the member's
-- read rule for the owner's objects.

CREATE OR REPLACE FUNCTION public.korvane_team_current_share(p_user uuid, p_team uuid, p_owner uuid, p_project text)
    RETURNS public.korvane_team_project_shares
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
        SELECT s.team_id, s.owner_id, s.project_id, least(s.expires_at, g.expires_at), s.created_at
          FROM public.korvane_team_project_shares s
          JOIN public.korvane_team_members m ON m.team_id = s.team_id AND m.user_id = p_user
          JOIN public.korvane_team_grants g ON g.team_id = s.team_id AND g.user_id = p_user
               AND g.owner_id = s.owner_id AND g.project_id = s.project_id
         WHERE s.team_id = p_team AND s.owner_id = p_owner AND s.project_id = p_project
           AND m.status = 'active' AND (s.expires_at IS NULL OR s.expires_at > now())
           AND (g.expires_at IS NULL OR g.expires_at > now())
    $$;

CREATE OR REPLACE FUNCTION storage.korvane_team_can_read(p_name text) RETURNS boolean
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
        SELECT 1 FROM public.korvane_team_grants g
         WHERE g.user_id = public.korvane_auth_uid() AND g.owner_id = v_owner::uuid
           AND g.project_id = v_project
           AND public.korvane_team_has_grant(g.user_id, g.team_id, g.owner_id, g.project_id));
END
$$;

-- Members with an active grant read the owner's published structure and archived folders;
-- writes stay the owner's (korvane_require_own_scope).
CREATE OR REPLACE FUNCTION public.korvane_structure_get(p_owner_id uuid, p_project_id text, p_team_id uuid,
        p_known_version bigint DEFAULT 0) RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_owner uuid := public.korvane_team_read_scope(p_owner_id, p_project_id, p_team_id);
BEGIN
    IF p_known_version IS NULL OR p_known_version < 0 THEN
        RAISE EXCEPTION 'Invalid known version' USING ERRCODE = '22023';
    END IF;
    RETURN (SELECT s.snapshot FROM public.korvane_structure_snapshots s
        WHERE s.user_id = v_owner AND s.project_id = p_project_id AND s.version > p_known_version);
END
$$;

CREATE OR REPLACE FUNCTION public.korvane_folder_archive_list(p_owner_id uuid, p_project_id text, p_team_id uuid)
        RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_owner uuid := public.korvane_team_read_scope(p_owner_id, p_project_id, p_team_id);
    v_revision_key text;
BEGIN
    SELECT revision_key INTO v_revision_key FROM public.korvane_project_heads
        WHERE user_id = v_owner AND project_id = p_project_id;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Unknown project' USING ERRCODE = 'PT404';
    END IF;
    RETURN public.korvane_folder_archive_snapshot(v_owner, p_project_id, v_revision_key);
END
$$;
GRANT EXECUTE ON FUNCTION public.korvane_folder_archive_snapshot(uuid, text, text) TO korvane_definer;

-- ---------------------------------------------------------------------------------------------
-- The procedures of the team service.

CREATE FUNCTION public.viewer_team_list() RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_require_user();
    v_email text;
BEGIN
    -- Invitations reach only a confirmed address.
    SELECT lower(email) INTO v_email FROM auth.users WHERE id = v_user AND confirmed_at IS NOT NULL;
    RETURN jsonb_build_object(
        'teams', coalesce((SELECT jsonb_agg(jsonb_build_object('id', t.id, 'name', t.name, 'role', m.role)
                ORDER BY lower(t.name), t.id)
            FROM public.korvane_team_members m JOIN public.korvane_teams t ON t.id = m.team_id
            WHERE m.user_id = v_user AND m.status = 'active'), '[]'),
        'invitations', coalesce((SELECT jsonb_agg(public.korvane_team_invitation_json(i.id)
                ORDER BY i.created_at DESC, i.id)
            FROM public.korvane_team_invitations i
            WHERE v_email IS NOT NULL AND i.email = v_email AND i.status = 'pending'
              AND i.expires_at > now()), '[]'));
END
$$;

CREATE FUNCTION public.viewer_team_shared_projects() RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_require_user();
BEGIN
    RETURN jsonb_build_object('projects', coalesce((SELECT jsonb_agg(
            public.korvane_team_shared_project(v_user, shared.team_id, shared.owner_id, shared.project_id)
            ORDER BY shared.team_name, shared.team_id, shared.owner_id, shared.project_id)
        FROM (SELECT g.team_id, g.owner_id, g.project_id, t.name AS team_name
                FROM public.korvane_team_grants g
                JOIN public.korvane_teams t ON t.id = g.team_id
                JOIN public.korvane_project_heads h ON h.user_id = g.owner_id AND h.project_id = g.project_id
               WHERE g.user_id = v_user
                 AND public.korvane_team_has_grant(v_user, g.team_id, g.owner_id, g.project_id)
               ORDER BY t.name, g.team_id, g.owner_id, g.project_id
               LIMIT 1000) shared), '[]'));
END
$$;

CREATE FUNCTION public.viewer_team_create(p_name text) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_require_user();
    v_name text := btrim(p_name, E' \t\n\r\f\v');
    v_team uuid;
BEGIN
    IF p_name IS NULL OR p_name ~ '[\x01-\x1f\x7f-\x9f]' OR length(v_name) NOT BETWEEN 1 AND 80 THEN
        RAISE EXCEPTION 'A team name holds 1 to 80 characters and no control character'
            USING ERRCODE = '22023';
    END IF;
    IF (SELECT count(*) FROM public.korvane_teams
         WHERE created_by = v_user AND created_at > now() - interval '1 hour') >= 20 THEN
        RAISE EXCEPTION 'Too many teams created in an hour' USING ERRCODE = 'P0001';
    END IF;
    INSERT INTO public.korvane_teams (name, created_by) VALUES (v_name, v_user) RETURNING id INTO v_team;
    INSERT INTO public.korvane_team_members (team_id, user_id, role) VALUES (v_team, v_user, 'owner');
    PERFORM public.korvane_team_audit_add(v_team, 'team_created', NULL);
    RETURN jsonb_build_object('id', v_team, 'name', v_name, 'role', 'owner');
END
$$;

CREATE FUNCTION public.viewer_team_admin_snapshot(p_team_id uuid) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_role text := public.korvane_team_require_manager(p_team_id);
BEGIN
    PERFORM public.korvane_team_expire_invitations(p_team_id);
    RETURN jsonb_build_object(
        'team', (SELECT jsonb_build_object('id', t.id, 'name', t.name, 'role', v_role)
                   FROM public.korvane_teams t WHERE t.id = p_team_id),
        'members', coalesce((SELECT jsonb_agg(jsonb_build_object('user_id', m.user_id,
                'email', lower(u.email), 'role', m.role, 'status', m.status, 'display_name', NULL,
                'joined_at', m.joined_at, 'revoked_at', m.revoked_at) ORDER BY m.joined_at, m.user_id)
            FROM public.korvane_team_members m JOIN auth.users u ON u.id = m.user_id
            WHERE m.team_id = p_team_id), '[]'),
        'invitations', coalesce((SELECT jsonb_agg(public.korvane_team_invitation_json(i.id)
                ORDER BY i.created_at DESC, i.id)
            FROM (SELECT id, created_at FROM public.korvane_team_invitations
                   WHERE team_id = p_team_id ORDER BY created_at DESC, id LIMIT 1000) i), '[]'),
        'projects', coalesce((SELECT jsonb_agg(public.korvane_team_project_json(
                s.owner_id, s.project_id, s.expires_at) ORDER BY s.created_at, s.owner_id, s.project_id)
            FROM public.korvane_team_project_shares s WHERE s.team_id = p_team_id), '[]'),
        'grants', coalesce((SELECT jsonb_agg(jsonb_build_object('user_id', g.user_id,
                'owner_id', g.owner_id, 'project_id', g.project_id, 'expires_at', g.expires_at)
                ORDER BY g.granted_at, g.user_id, g.owner_id, g.project_id)
            FROM public.korvane_team_grants g WHERE g.team_id = p_team_id), '[]'),
        'audit', coalesce((SELECT jsonb_agg(jsonb_build_object('action', a.action,
                'created_at', a.created_at, 'actor_email', a.actor_email,
                'target_email', a.target_email, 'project_name', a.project_name) ORDER BY a.id DESC)
            FROM (SELECT * FROM public.korvane_team_audit WHERE team_id = p_team_id
                   ORDER BY id DESC LIMIT 100) a), '[]'));
END
$$;

CREATE FUNCTION public.viewer_team_attach_project(p_team_id uuid, p_owner_id uuid, p_project_id text)
        RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
BEGIN
    PERFORM public.korvane_team_require_manager(p_team_id);
    IF p_owner_id IS DISTINCT FROM public.korvane_auth_uid() THEN
        RAISE EXCEPTION 'Only one''s own projects are attached' USING ERRCODE = '42501';
    END IF;
    IF p_project_id IS NULL OR p_project_id !~ '^[A-Za-z0-9._-]{1,100}$' OR p_project_id IN ('.', '..')
       OR NOT EXISTS (SELECT 1 FROM public.korvane_project_heads
                       WHERE user_id = p_owner_id AND project_id = p_project_id) THEN
        RAISE EXCEPTION 'Not a published project of the caller' USING ERRCODE = '22023';
    END IF;
    INSERT INTO public.korvane_team_project_shares (team_id, owner_id, project_id)
        VALUES (p_team_id, p_owner_id, p_project_id) ON CONFLICT DO NOTHING;
    IF FOUND THEN
        PERFORM public.korvane_team_audit_add(p_team_id, 'project_attached', NULL, p_owner_id, p_project_id);
    END IF;
    RETURN (SELECT public.korvane_team_project_json(s.owner_id, s.project_id, s.expires_at)
              FROM public.korvane_team_project_shares s
             WHERE s.team_id = p_team_id AND s.owner_id = p_owner_id AND s.project_id = p_project_id);
END
$$;

-- Grants (or withdraws) a member's view of a team project, or sets its end. Only an active
-- member who does not own the project holds a grant.
CREATE FUNCTION public.korvane_team_change_grant(p_team_id uuid, p_user_id uuid, p_owner_id uuid,
        p_project_id text, p_allowed boolean, p_set_end boolean, p_expires_at timestamptz) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_target_email text := public.korvane_team_email_of(p_user_id);
    v_changed boolean;
BEGIN
    PERFORM public.korvane_team_require_manager(p_team_id);
    IF p_user_id IS NULL OR p_owner_id IS NULL OR p_allowed IS NULL
       OR NOT EXISTS (SELECT 1 FROM public.korvane_team_project_shares s
                       WHERE s.team_id = p_team_id AND s.owner_id = p_owner_id AND s.project_id = p_project_id) THEN
        RAISE EXCEPTION 'Not a project of the team' USING ERRCODE = '22023';
    END IF;
    IF p_set_end AND p_expires_at IS NOT NULL AND p_expires_at <= now() THEN
        RAISE EXCEPTION 'An end of access lies ahead' USING ERRCODE = '22023';
    END IF;
    IF public.korvane_team_role_of(p_team_id, p_user_id) IS NULL OR p_user_id = p_owner_id THEN
        RAISE EXCEPTION 'Only active members who do not own the project hold grants'
            USING ERRCODE = '42501';
    END IF;
    IF p_allowed THEN
        INSERT INTO public.korvane_team_grants AS g (team_id, user_id, owner_id, project_id, expires_at)
            VALUES (p_team_id, p_user_id, p_owner_id, p_project_id,
                    CASE WHEN p_set_end THEN p_expires_at END)
            ON CONFLICT (team_id, user_id, owner_id, project_id) DO UPDATE
               SET expires_at = EXCLUDED.expires_at, granted_at = now()
             WHERE g.expires_at IS DISTINCT FROM EXCLUDED.expires_at;
        v_changed := FOUND;
    ELSE
        DELETE FROM public.korvane_team_grants
         WHERE team_id = p_team_id AND user_id = p_user_id AND owner_id = p_owner_id
           AND project_id = p_project_id;
        v_changed := FOUND;
    END IF;
    IF v_changed THEN
        PERFORM public.korvane_team_audit_add(p_team_id,
            CASE WHEN NOT p_allowed THEN 'project_access_revoked'
                 WHEN p_set_end THEN 'project_access_expiry_changed'
                 ELSE 'project_access_granted' END,
            v_target_email, p_owner_id, p_project_id);
    END IF;
    RETURN jsonb_build_object('updated', v_changed);
END
$$;

CREATE FUNCTION public.viewer_team_set_project_access(p_team_id uuid, p_user_id uuid, p_owner_id uuid,
        p_project_id text, p_allowed boolean) RETURNS jsonb
    LANGUAGE sql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$ SELECT public.korvane_team_change_grant(p_team_id, p_user_id, p_owner_id, p_project_id,
                                                   p_allowed, false, NULL) $$;

CREATE FUNCTION public.viewer_team_set_project_access_until(p_team_id uuid, p_user_id uuid,
        p_owner_id uuid, p_project_id text, p_expires_at timestamptz) RETURNS jsonb
    LANGUAGE sql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$ SELECT public.korvane_team_change_grant(p_team_id, p_user_id, p_owner_id, p_project_id,
                                                   true, true, p_expires_at) $$;

CREATE FUNCTION public.viewer_team_review_member_access(p_team_id uuid, p_user_id uuid) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
BEGIN
    PERFORM public.korvane_team_require_manager(p_team_id);
    IF NOT EXISTS (SELECT 1 FROM public.korvane_team_members WHERE team_id = p_team_id AND user_id = p_user_id) THEN
        RAISE EXCEPTION 'Not a member of the team' USING ERRCODE = '22023';
    END IF;
    RETURN jsonb_build_object('team_id', p_team_id, 'user_id', p_user_id,
        'projects', coalesce((SELECT jsonb_agg(public.korvane_team_project_json(s.owner_id, s.project_id, g.expires_at)
                || jsonb_build_object('is_owner', s.owner_id = p_user_id,
                       'other_access_may_exist', false,
                       'other_teams', coalesce((SELECT jsonb_agg(jsonb_build_object('team_id', og.team_id,
                               'team_name', ot.name, 'expires_at', least(os.expires_at, og.expires_at))
                               ORDER BY ot.name, og.team_id)
                           FROM public.korvane_team_grants og
                           JOIN public.korvane_teams ot ON ot.id = og.team_id
                           JOIN public.korvane_team_project_shares os ON os.team_id = og.team_id
                                AND os.owner_id = og.owner_id AND os.project_id = og.project_id
                          WHERE og.user_id = p_user_id AND og.owner_id = s.owner_id
                            AND og.project_id = s.project_id AND og.team_id <> p_team_id
                            AND public.korvane_team_has_grant(p_user_id, og.team_id, og.owner_id, og.project_id)),
                           '[]'))
                ORDER BY s.created_at, s.owner_id, s.project_id)
            FROM public.korvane_team_project_shares s
            LEFT JOIN public.korvane_team_grants g ON g.team_id = s.team_id AND g.user_id = p_user_id
                 AND g.owner_id = s.owner_id AND g.project_id = s.project_id
            WHERE s.team_id = p_team_id AND (s.owner_id = p_user_id OR g.user_id IS NOT NULL)), '[]'));
END
$$;

-- Makes a member an administrator or a plain member; no role ends the membership and its
-- grants. Owners manage administrators and members, administrators only remove plain members;
-- nobody changes an owner or themselves.
CREATE FUNCTION public.viewer_team_set_member(p_team_id uuid, p_user_id uuid, p_role text) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_caller_role text := public.korvane_team_require_manager(p_team_id);
    v_member public.korvane_team_members;
BEGIN
    IF p_role IS NOT NULL AND p_role NOT IN ('admin', 'member') THEN
        RAISE EXCEPTION 'A member is made admin or member' USING ERRCODE = '22023';
    END IF;
    SELECT * INTO v_member FROM public.korvane_team_members
     WHERE team_id = p_team_id AND user_id = p_user_id FOR UPDATE;
    IF NOT FOUND OR p_user_id = public.korvane_auth_uid() OR v_member.role = 'owner'
       OR (v_caller_role = 'admin' AND (p_role IS NOT NULL OR v_member.role <> 'member')) THEN
        RAISE EXCEPTION 'Not a member the caller manages' USING ERRCODE = '42501';
    END IF;
    IF p_role IS NULL THEN
        IF v_member.status = 'revoked' THEN
            RETURN jsonb_build_object('updated', false);
        END IF;
        UPDATE public.korvane_team_members SET status = 'revoked', revoked_at = now()
         WHERE team_id = p_team_id AND user_id = p_user_id;
        DELETE FROM public.korvane_team_grants WHERE team_id = p_team_id AND user_id = p_user_id;
        PERFORM public.korvane_team_audit_add(p_team_id, 'member_revoked',
            public.korvane_team_email_of(p_user_id));
        RETURN jsonb_build_object('updated', true);
    END IF;
    IF v_member.status <> 'active' THEN
        RAISE EXCEPTION 'A removed member has no role' USING ERRCODE = 'PT409';
    END IF;
    IF v_member.role = p_role THEN
        RETURN jsonb_build_object('updated', false);
    END IF;
    UPDATE public.korvane_team_members SET role = p_role WHERE team_id = p_team_id AND user_id = p_user_id;
    PERFORM public.korvane_team_audit_add(p_team_id, 'member_role_changed',
        public.korvane_team_email_of(p_user_id));
    RETURN jsonb_build_object('updated', true);
END
$$;

CREATE FUNCTION public.viewer_team_invite(p_team_id uuid, p_email text, p_projects jsonb) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_email text := lower(btrim(p_email, E' \t\n\r\f\v'));
    v_id uuid;
BEGIN
    PERFORM public.korvane_team_require_manager(p_team_id);
    IF p_email IS NULL OR length(v_email) > 254 OR v_email ~ '[\x01-\x1f\x7f-\x9f]'
       OR v_email !~ '^[^\s@]+@[^\s@]+\.[^\s@]+$' THEN
        RAISE EXCEPTION 'Invalid e-mail address' USING ERRCODE = '22023';
    END IF;
    IF (SELECT count(*) FROM public.korvane_team_invitations
         WHERE team_id = p_team_id AND created_at > now() - interval '1 hour') >= 100 THEN
        RAISE EXCEPTION 'Too many invitations in an hour' USING ERRCODE = 'P0001';
    END IF;
    IF EXISTS (SELECT 1 FROM public.korvane_team_members m JOIN auth.users u ON u.id = m.user_id
                WHERE m.team_id = p_team_id AND m.status = 'active' AND lower(u.email) = v_email) THEN
        RAISE EXCEPTION 'Already a member' USING ERRCODE = '23505';
    END IF;
    PERFORM public.korvane_team_expire_invitations(p_team_id);
    INSERT INTO public.korvane_team_invitations (team_id, email, expires_at, invited_by)
        VALUES (p_team_id, v_email, now() + interval '14 days', public.korvane_auth_uid())
        RETURNING id INTO v_id;
    INSERT INTO public.korvane_team_invitation_projects (invitation_id, owner_id, project_id, expires_at, position)
        SELECT v_id, s.owner_id, s.project_id, s.expires_at, s.position
          FROM public.korvane_team_selection(p_team_id, p_projects) s;
    PERFORM public.korvane_team_audit_add(p_team_id, 'invited', v_email);
    RETURN public.korvane_team_invitation_json(v_id);
END
$$;

-- Another project selection for a pending invitation (the same id, its e-mail to be sent
-- again), or, renewing, a new invitation with 14 days in place of a lapsed one. Both need the
-- version the caller read, and neither while an e-mail's outcome is open.
CREATE FUNCTION public.korvane_team_change_invitation(p_invitation_id uuid, p_expected_version bigint,
        p_projects jsonb, p_renew boolean) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_old public.korvane_team_invitations := public.korvane_team_managed_invitation(p_invitation_id);
    v_lapsed boolean := v_old.status = 'expired' OR (v_old.status = 'pending' AND v_old.expires_at <= now());
    v_id uuid;
BEGIN
    IF p_expected_version IS NULL OR v_old.version <> p_expected_version THEN
        RAISE EXCEPTION 'The invitation changed' USING ERRCODE = '40001';
    END IF;
    IF v_old.email_status IN ('sending', 'uncertain') OR (p_renew AND NOT v_lapsed)
       OR (NOT p_renew AND (v_old.status <> 'pending' OR v_lapsed)) THEN
        RAISE EXCEPTION 'The invitation does not allow this change' USING ERRCODE = 'PT409';
    END IF;
    IF p_renew THEN
        UPDATE public.korvane_team_invitations
           SET status = 'expired', version = version + 1, updated_at = now()
         WHERE id = v_old.id;
        IF EXISTS (SELECT 1 FROM public.korvane_team_invitations
                    WHERE team_id = v_old.team_id AND email = v_old.email AND status = 'pending'
                      AND expires_at > now()) THEN
            RAISE EXCEPTION 'A pending invitation exists' USING ERRCODE = '23505';
        END IF;
        PERFORM public.korvane_team_expire_invitations(v_old.team_id);
        INSERT INTO public.korvane_team_invitations (team_id, email, expires_at, invited_by, renewed_from)
            VALUES (v_old.team_id, v_old.email, now() + interval '14 days', public.korvane_auth_uid(), v_old.id)
            RETURNING id INTO v_id;
    ELSE
        v_id := v_old.id;
        DELETE FROM public.korvane_team_invitation_projects WHERE invitation_id = v_id;
        -- The new content has not been sent yet.
        UPDATE public.korvane_team_invitations
           SET version = version + 1, updated_at = now(), email_status = 'not_sent',
               email_next_reminder_at = NULL, reminder_prepared = false
         WHERE id = v_id;
    END IF;
    INSERT INTO public.korvane_team_invitation_projects (invitation_id, owner_id, project_id, expires_at, position)
        SELECT v_id, s.owner_id, s.project_id, s.expires_at, s.position
          FROM public.korvane_team_selection(v_old.team_id, p_projects) s;
    PERFORM public.korvane_team_audit_add(v_old.team_id,
        CASE WHEN p_renew THEN 'invitation_renewed' ELSE 'invitation_updated' END, v_old.email);
    RETURN public.korvane_team_invitation_json(v_id);
END
$$;

CREATE FUNCTION public.viewer_team_update_invitation(p_invitation_id uuid, p_expected_version bigint,
        p_projects jsonb) RETURNS jsonb
    LANGUAGE sql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$ SELECT public.korvane_team_change_invitation(p_invitation_id, p_expected_version, p_projects, false) $$;

CREATE FUNCTION public.viewer_team_renew_invitation(p_invitation_id uuid, p_expected_version bigint,
        p_projects jsonb) RETURNS jsonb
    LANGUAGE sql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$ SELECT public.korvane_team_change_invitation(p_invitation_id, p_expected_version, p_projects, true) $$;

CREATE FUNCTION public.viewer_team_revoke_invitation(p_invitation_id uuid) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_invitation public.korvane_team_invitations := public.korvane_team_managed_invitation(p_invitation_id);
BEGIN
    IF v_invitation.status = 'accepted' THEN
        RAISE EXCEPTION 'An accepted invitation is not revoked' USING ERRCODE = 'PT409';
    END IF;
    IF v_invitation.status <> 'revoked' THEN
        UPDATE public.korvane_team_invitations
           SET status = 'revoked', revoked_at = now(), version = version + 1, updated_at = now(),
               reminder_prepared = false
         WHERE id = v_invitation.id;
        PERFORM public.korvane_team_audit_add(v_invitation.team_id, 'invitation_revoked', v_invitation.email);
    END IF;
    RETURN public.korvane_team_invitation_json(v_invitation.id);
END
$$;

-- Joins the team of a pending invitation addressed to the caller's confirmed e-mail, with a
-- grant for each of its projects (none for a project the caller owns).
CREATE FUNCTION public.viewer_team_accept(p_invitation_id uuid) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_require_user();
    v_email text;
    v_invitation public.korvane_team_invitations;
    v_role text;
BEGIN
    SELECT lower(email) INTO v_email FROM auth.users WHERE id = v_user AND confirmed_at IS NOT NULL;
    SELECT * INTO v_invitation FROM public.korvane_team_invitations WHERE id = p_invitation_id FOR UPDATE;
    IF NOT FOUND OR v_email IS NULL OR v_invitation.email <> v_email THEN
        RAISE EXCEPTION 'The invitation is not addressed to this account' USING ERRCODE = '42501';
    END IF;
    IF v_invitation.status <> 'pending' OR v_invitation.expires_at <= now() THEN
        RAISE EXCEPTION 'The invitation is no longer pending' USING ERRCODE = 'PT409';
    END IF;
    INSERT INTO public.korvane_team_members AS m (team_id, user_id, role)
        VALUES (v_invitation.team_id, v_user, 'member')
        ON CONFLICT (team_id, user_id) DO UPDATE
           SET status = 'active', revoked_at = NULL, joined_at = now(), role = 'member'
         WHERE m.status = 'revoked';
    INSERT INTO public.korvane_team_grants AS g (team_id, user_id, owner_id, project_id, expires_at)
        SELECT v_invitation.team_id, v_user, p.owner_id, p.project_id, p.expires_at
          FROM public.korvane_team_invitation_projects p
          JOIN public.korvane_team_project_shares s ON s.team_id = v_invitation.team_id
               AND s.owner_id = p.owner_id AND s.project_id = p.project_id
         WHERE p.invitation_id = v_invitation.id AND p.owner_id <> v_user
        ON CONFLICT (team_id, user_id, owner_id, project_id) DO UPDATE SET expires_at = EXCLUDED.expires_at;
    UPDATE public.korvane_team_invitations
       SET status = 'accepted', accepted_at = now(), accepted_by = v_user, version = version + 1,
           updated_at = now(), reminder_prepared = false
     WHERE id = v_invitation.id;
    PERFORM public.korvane_team_audit_add(v_invitation.team_id, 'invitation_accepted', v_email);
    v_role := public.korvane_team_role_of(v_invitation.team_id, v_user);
    RETURN (SELECT jsonb_build_object('id', t.id, 'name', t.name, 'role', v_role)
              FROM public.korvane_teams t WHERE t.id = v_invitation.team_id);
END
$$;

-- Prepares a reminder of an invitation whose e-mail was sent: at most three, each at least 24
-- hours after the last sending. The e-mail function then sends it.
CREATE FUNCTION public.viewer_team_prepare_invitation_reminder(p_invitation_id uuid) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_invitation public.korvane_team_invitations := public.korvane_team_managed_invitation(p_invitation_id);
BEGIN
    IF v_invitation.status <> 'pending' OR v_invitation.expires_at <= now()
       OR v_invitation.email_status <> 'sent' OR v_invitation.email_reminder_count >= 3 THEN
        RAISE EXCEPTION 'No reminder for this invitation' USING ERRCODE = 'PT409';
    END IF;
    IF v_invitation.email_next_reminder_at IS NULL OR v_invitation.email_next_reminder_at > now() THEN
        RAISE EXCEPTION 'Reminders wait 24 hours after the last sending' USING ERRCODE = 'P0001';
    END IF;
    IF NOT v_invitation.reminder_prepared THEN
        UPDATE public.korvane_team_invitations SET reminder_prepared = true WHERE id = v_invitation.id;
        PERFORM public.korvane_team_audit_add(v_invitation.team_id, 'reminder_requested', v_invitation.email);
    END IF;
    RETURN jsonb_build_object('updated', NOT v_invitation.reminder_prepared);
END
$$;

-- The invitation e-mail (or its prepared reminder), handed to the sender. Refusals that change
-- nothing raise PTnnn with the function's error as message and its reason as detail; what the
-- sender reports is recorded and answered as {"error", "reason", "status"} with the HTTP status.
CREATE FUNCTION public.korvane_team_send_invitation_email(p_user uuid, p_invitation_id uuid)
        RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_invitation public.korvane_team_invitations;
    v_reminder boolean;
    v_state text;
    v_status text;
    v_attempt bigint;
    v_team_name text;
BEGIN
    IF p_user IS NULL OR p_user IS DISTINCT FROM public.korvane_auth_uid() THEN
        RAISE EXCEPTION 'unauthorized' USING ERRCODE = 'PT401', DETAIL = 'sign_in_required';
    END IF;
    SELECT * INTO v_invitation FROM public.korvane_team_invitations WHERE id = p_invitation_id FOR UPDATE;
    IF NOT FOUND OR coalesce(public.korvane_team_role_of(v_invitation.team_id, p_user), 'member')
                     NOT IN ('owner', 'admin') THEN
        RAISE EXCEPTION 'forbidden' USING ERRCODE = 'PT403', DETAIL = 'not_a_team_manager';
    END IF;
    v_reminder := v_invitation.reminder_prepared;
    IF v_invitation.status <> 'pending' OR v_invitation.expires_at <= now()
       OR (v_reminder AND v_invitation.email_status <> 'sent')
       OR (NOT v_reminder AND v_invitation.email_status NOT IN ('not_sent', 'failed')) THEN
        RAISE EXCEPTION 'invalid_invitation' USING ERRCODE = 'PT409', DETAIL = 'not_sendable';
    END IF;
    IF (SELECT count(*) FROM public.korvane_team_invitation_emails
         WHERE invitation_id = v_invitation.id AND attempted_at > now() - interval '1 hour') >= 5 THEN
        RAISE EXCEPTION 'rate_limited' USING ERRCODE = 'PT429', DETAIL = 'too_many_attempts';
    END IF;
    SELECT state INTO v_state FROM public.korvane_team_email_sender;
    v_status := CASE v_state WHEN 'outbox' THEN 'sent' WHEN 'sending' THEN 'sending'
                             WHEN 'uncertain' THEN 'uncertain' ELSE 'failed' END;
    INSERT INTO public.korvane_team_invitation_emails (invitation_id, is_reminder, status, finished_at, sent_at)
        VALUES (v_invitation.id, v_reminder, v_status,
                CASE WHEN v_status IN ('sent', 'failed') THEN clock_timestamp() END,
                CASE WHEN v_status = 'sent' THEN clock_timestamp() END)
        RETURNING id INTO v_attempt;
    IF v_status = 'sent' THEN
        SELECT name INTO v_team_name FROM public.korvane_teams WHERE id = v_invitation.team_id;
        INSERT INTO public.korvane_team_email_outbox (invitation_id, recipient, subject, body, is_reminder)
            VALUES (v_invitation.id, v_invitation.email,
                    CASE WHEN v_reminder THEN 'Opomnik: povabilo v ekipo ' ELSE 'Povabilo v ekipo ' END || v_team_name,
                    'Povabljeni ste v ekipo ' || v_team_name || '. Povabilo sprejmete v aplikaciji: '
                        || 'korvane-viewer-dev://invitation/' || v_invitation.id,
                    v_reminder);
    END IF;
    -- A failed reminder keeps the invitation's sent state: the invitation itself was sent.
    UPDATE public.korvane_team_invitations
       SET email_status = CASE WHEN v_reminder AND v_status = 'failed' THEN email_status ELSE v_status END,
           email_attempted_at = (SELECT attempted_at FROM public.korvane_team_invitation_emails WHERE id = v_attempt),
           email_sent_at = CASE WHEN v_status = 'sent' AND email_sent_at IS NULL THEN now() ELSE email_sent_at END,
           email_last_sent_at = CASE WHEN v_status = 'sent' THEN now() ELSE email_last_sent_at END,
           email_next_reminder_at = CASE WHEN v_status = 'sent' AND email_reminder_count + v_reminder::int < 3
                                         THEN now() + interval '24 hours'
                                         WHEN v_status = 'sent' THEN NULL
                                         ELSE email_next_reminder_at END,
           email_reminder_count = email_reminder_count + CASE WHEN v_reminder AND v_status <> 'failed' THEN 1 ELSE 0 END,
           reminder_prepared = v_reminder AND v_status = 'failed',
           version = version + 1, updated_at = now()
     WHERE id = v_invitation.id;
    IF v_status <> 'failed' THEN
        PERFORM public.korvane_team_audit_add(v_invitation.team_id,
            CASE WHEN v_reminder THEN 'invitation_reminder_sent' ELSE 'invitation_email_sent' END,
            v_invitation.email);
    END IF;
    IF v_state = 'not_configured' THEN
        RETURN jsonb_build_object('http_status', 503, 'error', 'unavailable', 'reason', 'sender_not_configured');
    ELSIF v_state = 'auth_failed' THEN
        RETURN jsonb_build_object('http_status', 502, 'error', 'send_failed', 'reason', 'sender_auth_failed');
    ELSIF v_state = 'send_failed' THEN
        RETURN jsonb_build_object('http_status', 502, 'error', 'send_failed', 'reason', 'recipient_refused');
    END IF;
    RETURN jsonb_build_object('invitation_id', v_invitation.id, 'status', v_status,
        'sent_at', CASE WHEN v_status = 'sent' THEN now() END);
END
$$;

-- ---------------------------------------------------------------------------------------------
-- Rights: every procedure and helper above runs as korvane_definer; only the API's procedures
-- are offered to signed-in callers.

DO $$
DECLARE
    v_function regprocedure;
BEGIN
    FOR v_function IN
        SELECT p.oid::regprocedure FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
         WHERE (n.nspname = 'public' AND (p.proname LIKE 'korvane\_team\_%' OR p.proname LIKE 'viewer\_team\_%'
                                          OR p.proname IN ('korvane_structure_get', 'korvane_folder_archive_list')))
            OR (n.nspname = 'storage' AND p.proname = 'korvane_team_can_read')
    LOOP
        EXECUTE format('ALTER FUNCTION %s OWNER TO korvane_definer', v_function);
        EXECUTE format('REVOKE EXECUTE ON FUNCTION %s FROM PUBLIC', v_function);
    END LOOP;
END
$$;
GRANT EXECUTE ON FUNCTION public.korvane_require_user() TO korvane_definer;
GRANT EXECUTE ON FUNCTION
    public.viewer_team_list(),
    public.viewer_team_shared_projects(),
    public.viewer_team_resolve_project(uuid, uuid, text),
    public.viewer_team_project_preview(uuid, uuid, text),
    public.viewer_team_create(text),
    public.viewer_team_admin_snapshot(uuid),
    public.viewer_team_attach_project(uuid, uuid, text),
    public.viewer_team_set_project_access(uuid, uuid, uuid, text, boolean),
    public.viewer_team_set_project_access_until(uuid, uuid, uuid, text, timestamptz),
    public.viewer_team_review_member_access(uuid, uuid),
    public.viewer_team_set_member(uuid, uuid, text),
    public.viewer_team_invite(uuid, text, jsonb),
    public.viewer_team_update_invitation(uuid, bigint, jsonb),
    public.viewer_team_renew_invitation(uuid, bigint, jsonb),
    public.viewer_team_revoke_invitation(uuid),
    public.viewer_team_accept(uuid),
    public.viewer_team_prepare_invitation_reminder(uuid),
    public.korvane_structure_get(uuid, text, uuid, bigint),
    public.korvane_folder_archive_list(uuid, text, uuid)
    TO korvane_authenticated;
-- The gateway's e-mail function calls it as the signed-in caller; the storage rule reaches the
-- member rule as before.
GRANT EXECUTE ON FUNCTION public.korvane_team_send_invitation_email(uuid, uuid) TO korvane_helpers;
GRANT EXECUTE ON FUNCTION storage.korvane_team_can_read(text) TO korvane_authenticated;
