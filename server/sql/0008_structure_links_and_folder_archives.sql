-- Folder archives of a project, bound to its current revision; the room structure the sibling
-- program publishes for a project, the viewers' acknowledgements of applied generations, and
-- the live links between a sibling project and a cloud project with their control epochs.
-- Only the owner reaches any of them; team-shared projects are refused until teams exist.

CREATE TABLE public.korvane_folder_archives (
    user_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
    project_id text NOT NULL CHECK (project_id ~ '^[A-Za-z0-9._-]{1,100}$'),
    folder_id text NOT NULL CHECK (length(folder_id) BETWEEN 1 AND 160 AND folder_id !~ '^\s*$'
                                   AND folder_id !~ '[\x01-\x1f\x7f]'),
    revision_key text NOT NULL CHECK (revision_key ~ '^[a-f0-9]{64}$'),
    archived_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (user_id, project_id, folder_id)
);

CREATE TABLE public.korvane_structure_snapshots (
    user_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
    project_id text NOT NULL CHECK (project_id ~ '^[A-Za-z0-9._-]{1,100}$'),
    version bigint NOT NULL CHECK (version >= 1),
    snapshot jsonb NOT NULL CHECK (jsonb_typeof(snapshot) = 'object'),
    updated_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (user_id, project_id),
    -- The reply is the snapshot itself, so it must name the version and project it is kept as.
    CHECK (snapshot -> 'version' = to_jsonb(version) AND snapshot ->> 'projectId' = project_id)
);

CREATE TABLE public.korvane_structure_acks (
    user_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
    project_id text NOT NULL CHECK (project_id ~ '^[A-Za-z0-9._-]{1,100}$'),
    -- The installation id: "viewer-" and a version-4 UUID, or "viewer-windows".
    client_id text NOT NULL CHECK (client_id ~ '^viewer-(windows|[a-f0-9]{8}-[a-f0-9]{4}-4[a-f0-9]{3}-[89ab][a-f0-9]{3}-[a-f0-9]{12})$'),
    client_kind text NOT NULL CHECK (client_kind = 'viewer'),
    generation bigint NOT NULL CHECK (generation >= 1),
    acknowledged_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (user_id, project_id, client_id)
);

-- One live link per cloud project and per sibling project. The sibling confirms a control
-- epoch by sending its attestation; until then the control is pending.
CREATE TABLE public.korvane_structure_links (
    user_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
    project_id text NOT NULL CHECK (project_id ~ '^[A-Za-z0-9._-]{1,100}$'),
    connection_id text NOT NULL CHECK (connection_id ~ '^[A-Za-z0-9._:-]{1,100}$'),
    company_id text NOT NULL CHECK (length(company_id) BETWEEN 1 AND 160),
    source_project_id text NOT NULL CHECK (length(source_project_id) BETWEEN 1 AND 160),
    room_mappings jsonb NOT NULL DEFAULT '{}'::jsonb CHECK (jsonb_typeof(room_mappings) = 'object'),
    control_epoch bigint NOT NULL CHECK (control_epoch >= 1),
    acknowledged_epoch bigint NOT NULL DEFAULT 0 CHECK (acknowledged_epoch >= 0),
    desired_enabled boolean NOT NULL,
    source_enabled boolean, -- what the sibling last confirmed; none before its first confirmation
    source_control_epoch bigint CHECK (source_control_epoch >= 0),
    last_error text,
    updated_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (user_id, project_id),
    UNIQUE (user_id, company_id, source_project_id),
    CHECK (acknowledged_epoch <= control_epoch)
);

ALTER TABLE public.korvane_folder_archives ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.korvane_structure_snapshots ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.korvane_structure_acks ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.korvane_structure_links ENABLE ROW LEVEL SECURITY;
CREATE POLICY korvane_folder_archives_owner ON public.korvane_folder_archives
    FOR SELECT USING (user_id = public.korvane_auth_uid());
CREATE POLICY korvane_structure_snapshots_owner ON public.korvane_structure_snapshots
    FOR SELECT USING (user_id = public.korvane_auth_uid());
CREATE POLICY korvane_structure_acks_owner ON public.korvane_structure_acks
    FOR SELECT USING (user_id = public.korvane_auth_uid());
CREATE POLICY korvane_structure_links_owner ON public.korvane_structure_links
    FOR SELECT USING (user_id = public.korvane_auth_uid());

-- Archived folders and new structure change what the owner's other installations show.
CREATE TRIGGER korvane_folder_archives_sync AFTER INSERT OR UPDATE OR DELETE ON public.korvane_folder_archives
    FOR EACH ROW EXECUTE FUNCTION public.korvane_sync_changed();
CREATE TRIGGER korvane_structure_snapshots_sync AFTER INSERT OR UPDATE OR DELETE ON public.korvane_structure_snapshots
    FOR EACH ROW EXECUTE FUNCTION public.korvane_sync_changed();

-- The caller acts for itself only: another owner, or any team, is refused.
CREATE FUNCTION public.korvane_require_own_scope(p_owner_id uuid, p_team_id uuid) RETURNS uuid
    LANGUAGE plpgsql STABLE
    AS $$
DECLARE
    v_user uuid := public.korvane_require_user();
BEGIN
    IF p_team_id IS NOT NULL OR p_owner_id IS DISTINCT FROM v_user THEN
        RAISE EXCEPTION 'Project not accessible' USING ERRCODE = '42501';
    END IF;
    RETURN v_user;
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_require_own_scope(uuid, uuid) FROM PUBLIC;

CREATE FUNCTION public.korvane_folder_archive_snapshot(p_user uuid, p_project_id text, p_revision_key text)
        RETURNS jsonb
    LANGUAGE sql STABLE
    AS $$
        SELECT jsonb_build_object('ownerId', p_user, 'projectId', p_project_id, 'revisionKey', p_revision_key,
            'records', coalesce((SELECT jsonb_agg(jsonb_build_object('folderId', a.folder_id,
                        'archivedAt', a.archived_at, 'revisionKey', a.revision_key)
                    ORDER BY a.archived_at, a.folder_id)
                FROM public.korvane_folder_archives a
                WHERE a.user_id = p_user AND a.project_id = p_project_id), '[]'::jsonb))
    $$;
REVOKE EXECUTE ON FUNCTION public.korvane_folder_archive_snapshot(uuid, text, text) FROM PUBLIC;

CREATE FUNCTION public.korvane_folder_archive_list(p_owner_id uuid, p_project_id text, p_team_id uuid)
        RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_require_own_scope(p_owner_id, p_team_id);
    v_revision_key text;
BEGIN
    SELECT revision_key INTO v_revision_key FROM public.korvane_project_heads
        WHERE user_id = v_user AND project_id = p_project_id;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Unknown project' USING ERRCODE = 'PT404';
    END IF;
    RETURN public.korvane_folder_archive_snapshot(v_user, p_project_id, v_revision_key);
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_folder_archive_list(uuid, text, uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.korvane_folder_archive_list(uuid, text, uuid) TO korvane_authenticated;

-- Archives (true) or restores (false) one folder while the head is still the revision the
-- caller looked at; a moved head is a conflict. The lifecycle row carries the same folder ids.
CREATE FUNCTION public.korvane_folder_archive_set(p_owner_id uuid, p_project_id text, p_folder_id text,
        p_archived boolean, p_expected_revision_key text) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_require_own_scope(p_owner_id, NULL);
    v_head public.korvane_project_heads;
BEGIN
    IF p_folder_id IS NULL OR length(p_folder_id) NOT BETWEEN 1 AND 160 OR p_folder_id ~ '^\s*$'
       OR p_folder_id ~ '[\x01-\x1f\x7f]' OR p_archived IS NULL
       OR p_expected_revision_key IS NULL OR p_expected_revision_key !~ '^[a-f0-9]{64}$' THEN
        RAISE EXCEPTION 'Invalid folder archive change' USING ERRCODE = '22023';
    END IF;
    SELECT * INTO v_head FROM public.korvane_project_heads
        WHERE user_id = v_user AND project_id = p_project_id FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Unknown project' USING ERRCODE = 'PT404';
    END IF;
    IF v_head.revision_key <> p_expected_revision_key THEN
        RAISE EXCEPTION 'Folder archive revision changed' USING ERRCODE = '40001';
    END IF;
    IF p_archived THEN
        IF (SELECT count(*) FROM public.korvane_folder_archives
                WHERE user_id = v_user AND project_id = p_project_id AND folder_id <> p_folder_id) >= 10000 THEN
            RAISE EXCEPTION 'Too many archived folders' USING ERRCODE = '22023';
        END IF;
        INSERT INTO public.korvane_folder_archives (user_id, project_id, folder_id, revision_key)
            VALUES (v_user, p_project_id, p_folder_id, v_head.revision_key) ON CONFLICT DO NOTHING;
    ELSE
        DELETE FROM public.korvane_folder_archives
            WHERE user_id = v_user AND project_id = p_project_id AND folder_id = p_folder_id;
    END IF;
    INSERT INTO public.korvane_project_lifecycles AS l (user_id, project_id, archived_folder_ids)
        VALUES (v_user, p_project_id, ARRAY(SELECT folder_id FROM public.korvane_folder_archives
            WHERE user_id = v_user AND project_id = p_project_id ORDER BY folder_id))
        ON CONFLICT (user_id, project_id) DO UPDATE SET archived_folder_ids = EXCLUDED.archived_folder_ids;
    RETURN public.korvane_folder_archive_snapshot(v_user, p_project_id, v_head.revision_key);
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_folder_archive_set(uuid, text, text, boolean, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.korvane_folder_archive_set(uuid, text, text, boolean, text) TO korvane_authenticated;

-- The published structure when it is newer than the version the caller holds, else null.
CREATE FUNCTION public.korvane_structure_get(p_owner_id uuid, p_project_id text, p_team_id uuid,
        p_known_version bigint DEFAULT 0) RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_require_own_scope(p_owner_id, p_team_id);
BEGIN
    IF p_known_version IS NULL OR p_known_version < 0 THEN
        RAISE EXCEPTION 'Invalid known version' USING ERRCODE = '22023';
    END IF;
    RETURN (SELECT s.snapshot FROM public.korvane_structure_snapshots s
        WHERE s.user_id = v_user AND s.project_id = p_project_id AND s.version > p_known_version);
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_structure_get(uuid, text, uuid, bigint) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.korvane_structure_get(uuid, text, uuid, bigint) TO korvane_authenticated;

-- An installation applied a generation of the owner's published structure; acknowledgements
-- never move back, and a generation not yet published is refused.
CREATE FUNCTION public.korvane_structure_ack(p_project_id text, p_generation bigint, p_client_id text,
        p_client_kind text) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_require_user();
    v_generation bigint;
BEGIN
    IF p_client_kind IS DISTINCT FROM 'viewer' OR p_generation IS NULL OR p_generation < 1
       OR p_client_id IS NULL OR p_client_id !~ '^viewer-(windows|[a-f0-9]{8}-[a-f0-9]{4}-4[a-f0-9]{3}-[89ab][a-f0-9]{3}-[a-f0-9]{12})$' THEN
        RAISE EXCEPTION 'Invalid structure acknowledgement' USING ERRCODE = '22023';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM public.korvane_structure_snapshots
                   WHERE user_id = v_user AND project_id = p_project_id AND version >= p_generation) THEN
        RAISE EXCEPTION 'Unknown structure generation' USING ERRCODE = '22023';
    END IF;
    INSERT INTO public.korvane_structure_acks AS a (user_id, project_id, client_id, client_kind, generation)
        VALUES (v_user, p_project_id, p_client_id, p_client_kind, p_generation)
        ON CONFLICT (user_id, project_id, client_id) DO UPDATE
            SET generation = greatest(a.generation, EXCLUDED.generation), acknowledged_at = now()
        RETURNING generation INTO v_generation;
    RETURN jsonb_build_object('projectId', p_project_id, 'clientKind', p_client_kind, 'generation', v_generation);
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_structure_ack(text, bigint, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.korvane_structure_ack(text, bigint, text, text) TO korvane_authenticated;

-- The link's health record: the counters the viewer checks its state against. The cloud
-- receives what the sibling publishes as the structure snapshot, so the source's generation
-- and what was delivered are the snapshot's version; applied is the highest acknowledgement.
CREATE FUNCTION public.korvane_structure_health(l public.korvane_structure_links) RETURNS jsonb
    LANGUAGE plpgsql STABLE
    AS $$
DECLARE
    v_received bigint;
    v_applied bigint;
    v_pending boolean := l.acknowledged_epoch < l.control_epoch;
    v_state text;
BEGIN
    SELECT coalesce(max(version), 0) INTO v_received FROM public.korvane_structure_snapshots
        WHERE user_id = l.user_id AND project_id = l.project_id;
    SELECT least(coalesce(max(generation), 0), v_received) INTO v_applied FROM public.korvane_structure_acks
        WHERE user_id = l.user_id AND project_id = l.project_id;
    v_state := CASE
        WHEN l.last_error IS NOT NULL THEN 'degraded'
        WHEN NOT l.desired_enabled THEN CASE WHEN v_pending THEN 'disconnect_pending' ELSE 'disconnected' END
        WHEN v_pending OR l.source_enabled IS NULL THEN 'pending'
        WHEN v_received = 0 THEN 'waiting_for_delivery'
        WHEN v_applied < v_received THEN 'waiting_for_client'
        ELSE 'synchronized' END;
    RETURN jsonb_build_object('schemaVersion', 1, 'projectId', l.project_id, 'companyId', l.company_id,
        'sourceProjectId', l.source_project_id, 'connectionId', l.connection_id, 'state', v_state,
        'appliedGeneration', v_applied,
        'receiver', jsonb_build_object('enabled', l.desired_enabled, 'generation', v_received),
        'control', jsonb_build_object('pending', v_pending, 'epoch', l.control_epoch,
            'acknowledgedEpoch', l.acknowledged_epoch, 'desiredEnabled', l.desired_enabled,
            'lastError', l.last_error),
        'source', CASE WHEN l.source_enabled IS NULL THEN NULL ELSE jsonb_build_object(
            'enabled', l.source_enabled, 'generation', v_received, 'deliveredGeneration', v_received,
            'controlEpoch', l.source_control_epoch, 'companyId', l.company_id,
            'sourceProjectId', l.source_project_id) END,
        'sourceError', NULL);
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_structure_health(public.korvane_structure_links) FROM PUBLIC;

-- The live-structure function's refusals: SQLSTATE PTnnn gives the status, the message the
-- "error" and the detail the "reason" of the function's failure reply.
CREATE FUNCTION public.korvane_live_refuse(p_status integer, p_error text, p_reason text) RETURNS void
    LANGUAGE plpgsql
    AS $$
BEGIN
    RAISE EXCEPTION USING ERRCODE = 'PT' || p_status::text, MESSAGE = p_error, DETAIL = p_reason;
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_live_refuse(integer, text, text) FROM PUBLIC;

-- A text member of the body matching the pattern; absent when optional and missing or null.
CREATE FUNCTION public.korvane_live_text(p_body jsonb, p_key text, p_pattern text, p_required boolean DEFAULT true)
        RETURNS text
    LANGUAGE plpgsql IMMUTABLE
    AS $$
BEGIN
    IF p_body -> p_key IS NULL OR jsonb_typeof(p_body -> p_key) = 'null' THEN
        IF p_required THEN
            PERFORM public.korvane_live_refuse(400, 'invalid_request', 'missing_' || p_key);
        END IF;
        RETURN NULL;
    END IF;
    IF jsonb_typeof(p_body -> p_key) <> 'string' OR (p_body ->> p_key) !~ p_pattern THEN
        PERFORM public.korvane_live_refuse(400, 'invalid_request', 'invalid_' || p_key);
    END IF;
    RETURN p_body ->> p_key;
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_live_text(jsonb, text, text, boolean) FROM PUBLIC;

-- The sibling's attestation, a text of at most 8 KiB; absent when missing, null or empty.
CREATE FUNCTION public.korvane_live_attestation(p_body jsonb) RETURNS text
    LANGUAGE plpgsql IMMUTABLE
    AS $$
DECLARE
    v_attestation text := public.korvane_live_text(p_body, 'attestation', '^[^\x01-\x1f\x7f]*$', false);
BEGIN
    IF length(v_attestation) > 8192 THEN
        PERFORM public.korvane_live_refuse(400, 'invalid_request', 'invalid_attestation');
    END IF;
    RETURN nullif(v_attestation, '');
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_live_attestation(jsonb) FROM PUBLIC;

-- Room mappings: an object of at most 1000 room ids to space ids.
CREATE FUNCTION public.korvane_live_room_mappings(p_body jsonb) RETURNS jsonb
    LANGUAGE plpgsql IMMUTABLE
    AS $$
DECLARE
    v_mappings jsonb := p_body -> 'roomMappings';
BEGIN
    IF v_mappings IS NULL OR jsonb_typeof(v_mappings) <> 'object'
       OR (SELECT count(*) FROM jsonb_object_keys(v_mappings)) > 1000
       OR EXISTS (SELECT 1 FROM jsonb_each(v_mappings) e
                  WHERE e.key !~ '^[A-Za-z0-9._-]{1,100}$' OR jsonb_typeof(e.value) <> 'string'
                     OR (e.value #>> '{}') !~ '^[A-Za-z0-9._-]{1,100}$') THEN
        PERFORM public.korvane_live_refuse(400, 'invalid_request', 'invalid_roomMappings');
    END IF;
    RETURN v_mappings;
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_live_room_mappings(jsonb) FROM PUBLIC;

-- The sibling's attestation confirms the link's newest control epoch.
CREATE FUNCTION public.korvane_live_confirm(INOUT l public.korvane_structure_links, p_attestation text)
    LANGUAGE plpgsql
    AS $$
BEGIN
    IF p_attestation IS NOT NULL THEN
        l.acknowledged_epoch := l.control_epoch;
        l.source_control_epoch := l.control_epoch;
        l.source_enabled := l.desired_enabled;
    END IF;
    l.updated_at := now();
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_live_confirm(public.korvane_structure_links, text) FROM PUBLIC;

CREATE FUNCTION public.korvane_live_store(l public.korvane_structure_links) RETURNS void
    LANGUAGE sql
    AS $$
        INSERT INTO public.korvane_structure_links SELECT (l).*
            ON CONFLICT (user_id, project_id) DO UPDATE SET connection_id = EXCLUDED.connection_id,
                company_id = EXCLUDED.company_id, source_project_id = EXCLUDED.source_project_id,
                room_mappings = EXCLUDED.room_mappings, control_epoch = EXCLUDED.control_epoch,
                acknowledged_epoch = EXCLUDED.acknowledged_epoch, desired_enabled = EXCLUDED.desired_enabled,
                source_enabled = EXCLUDED.source_enabled, source_control_epoch = EXCLUDED.source_control_epoch,
                last_error = EXCLUDED.last_error, updated_at = EXCLUDED.updated_at
    $$;
REVOKE EXECUTE ON FUNCTION public.korvane_live_store(public.korvane_structure_links) FROM PUBLIC;

-- bind, connection_health and disconnect of the link of one of the caller's projects.
CREATE FUNCTION public.korvane_live_connection(p_user uuid, p_action text, p_body jsonb) RETURNS jsonb
    LANGUAGE plpgsql
    AS $$
DECLARE
    v_project text := public.korvane_live_text(p_body, 'projectId', '^[A-Za-z0-9._-]{1,100}$');
    v_company text := public.korvane_live_text(p_body, 'expectedCompanyId', '^[^\x01-\x1f\x7f]{1,160}$');
    v_source text := public.korvane_live_text(p_body, 'sourceProjectId', '^[^\x01-\x1f\x7f]{1,160}$');
    v_attestation text := public.korvane_live_attestation(p_body);
    v_mappings jsonb := CASE WHEN p_action = 'bind' THEN public.korvane_live_room_mappings(p_body) END;
    v_link public.korvane_structure_links;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM public.korvane_project_heads WHERE user_id = p_user AND project_id = v_project) THEN
        PERFORM public.korvane_live_refuse(403, 'forbidden', 'project_not_owned');
    END IF;
    SELECT * INTO v_link FROM public.korvane_structure_links
        WHERE user_id = p_user AND project_id = v_project FOR UPDATE;
    IF p_action = 'bind' THEN
        IF EXISTS (SELECT 1 FROM public.korvane_structure_links WHERE user_id = p_user AND project_id <> v_project
                   AND company_id = v_company AND source_project_id = v_source) THEN
            PERFORM public.korvane_live_refuse(409, 'invalid_request', 'source_already_linked');
        END IF;
        IF v_link.project_id IS NULL OR v_link.company_id <> v_company OR v_link.source_project_id <> v_source THEN
            v_link := ROW(p_user, v_project, gen_random_uuid()::text, v_company, v_source, '{}'::jsonb,
                coalesce(v_link.control_epoch, 0), 0, true, NULL, NULL, NULL, now());
        END IF;
        v_link.room_mappings := v_mappings;
        v_link.control_epoch := v_link.control_epoch + 1;
        v_link.desired_enabled := true;
    ELSE
        IF v_link.project_id IS NULL OR v_link.company_id <> v_company OR v_link.source_project_id <> v_source THEN
            PERFORM public.korvane_live_refuse(404, 'not_found', 'connection_not_found');
        END IF;
        IF p_action = 'disconnect' THEN
            v_link.control_epoch := v_link.control_epoch + 1;
            v_link.desired_enabled := false;
        END IF;
    END IF;
    v_link := public.korvane_live_confirm(v_link, v_attestation);
    PERFORM public.korvane_live_store(v_link);
    RETURN jsonb_build_object('status', p_action, 'connectionId', v_link.connection_id,
        'health', public.korvane_structure_health(v_link));
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_live_connection(uuid, text, jsonb) FROM PUBLIC;

-- Moves the caller's link from one of its projects to another, against the state the sibling
-- confirmed; the new connection takes the operation's id, so a repeat finds it done.
CREATE FUNCTION public.korvane_live_retarget(p_user uuid, p_body jsonb) RETURNS jsonb
    LANGUAGE plpgsql
    AS $$
DECLARE
    v_id_pattern constant text := '^[A-Za-z0-9._:-]{1,100}$';
    v_operation text := public.korvane_live_text(p_body, 'operationId', v_id_pattern);
    v_project text := public.korvane_live_text(p_body, 'projectId', '^[A-Za-z0-9._-]{1,100}$');
    v_old_project text := public.korvane_live_text(p_body, 'expectedProjectId', '^[A-Za-z0-9._-]{1,100}$');
    v_old_connection text := public.korvane_live_text(p_body, 'expectedConnectionId', v_id_pattern);
    v_revision_key text := public.korvane_live_text(p_body, 'expectedTargetRevisionKey', '^[a-f0-9]{64}$');
    v_company text := public.korvane_live_text(p_body, 'expectedCompanyId', '^[^\x01-\x1f\x7f]{1,160}$');
    v_source text := public.korvane_live_text(p_body, 'sourceProjectId', '^[^\x01-\x1f\x7f]{1,160}$');
    v_attestation text := public.korvane_live_attestation(p_body);
    v_mappings jsonb := public.korvane_live_room_mappings(p_body);
    v_epoch jsonb := p_body -> 'expectedControlEpoch';
    v_old public.korvane_structure_links;
    v_new public.korvane_structure_links;
BEGIN
    IF v_epoch IS NULL OR jsonb_typeof(v_epoch) <> 'number' OR v_epoch::text !~ '^[0-9]{1,18}$'
       OR v_project = v_old_project THEN
        PERFORM public.korvane_live_refuse(400, 'invalid_request', 'invalid_expectedControlEpoch');
    END IF;
    IF v_attestation IS NULL THEN
        PERFORM public.korvane_live_refuse(403, 'source_project_authority_required', 'attestation_missing');
    END IF;
    -- Both links are locked before they are compared, in one order, so that two retargets of
    -- one link cannot both pass.
    PERFORM 1 FROM public.korvane_structure_links WHERE user_id = p_user AND project_id IN (v_project, v_old_project)
        ORDER BY project_id FOR UPDATE;
    SELECT * INTO v_new FROM public.korvane_structure_links WHERE user_id = p_user AND project_id = v_project;
    IF v_new.connection_id = v_operation AND v_new.company_id = v_company AND v_new.source_project_id = v_source THEN
        RETURN public.korvane_live_retargeted(v_new, p_body);
    END IF;
    SELECT * INTO v_old FROM public.korvane_structure_links WHERE user_id = p_user AND project_id = v_old_project;
    IF v_old.project_id IS NULL OR v_old.connection_id <> v_old_connection OR v_old.company_id <> v_company
       OR v_old.source_project_id <> v_source OR v_old.control_epoch <> v_epoch::text::bigint
       OR v_new.project_id IS NOT NULL
       OR NOT EXISTS (SELECT 1 FROM public.korvane_project_heads WHERE user_id = p_user AND project_id = v_project
                      AND revision_key = v_revision_key) THEN
        PERFORM public.korvane_live_refuse(409, 'retarget_conflict', 'confirmed_state_changed');
    END IF;
    IF v_old.acknowledged_epoch < v_old.control_epoch THEN
        PERFORM public.korvane_live_refuse(503, 'retarget_confirmation_pending', 'control_pending');
    END IF;
    DELETE FROM public.korvane_structure_links WHERE user_id = p_user AND project_id = v_old_project;
    v_new := ROW(p_user, v_project, v_operation, v_company, v_source, v_mappings, v_old.control_epoch + 1, 0,
        true, NULL, NULL, NULL, now());
    v_new := public.korvane_live_confirm(v_new, v_attestation);
    PERFORM public.korvane_live_store(v_new);
    RETURN public.korvane_live_retargeted(v_new, p_body);
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_live_retarget(uuid, jsonb) FROM PUBLIC;

CREATE FUNCTION public.korvane_live_retargeted(l public.korvane_structure_links, p_body jsonb) RETURNS jsonb
    LANGUAGE sql STABLE
    AS $$
        SELECT jsonb_build_object('status', 'retargeted', 'operationId', l.connection_id,
            'connectionId', l.connection_id, 'projectId', l.project_id,
            'expectedProjectId', p_body -> 'expectedProjectId', 'expectedConnectionId', p_body -> 'expectedConnectionId',
            'companyId', l.company_id, 'sourceProjectId', l.source_project_id, 'roomMappings', l.room_mappings,
            'health', public.korvane_structure_health(l))
    $$;
REVOKE EXECUTE ON FUNCTION public.korvane_live_retargeted(public.korvane_structure_links, jsonb) FROM PUBLIC;

-- The entry of the gateway's "korvane-live-structure" function for a signed-in caller. Not
-- callable as a procedure: the gateway passes the caller it checked.
CREATE FUNCTION public.korvane_live_structure(p_user uuid, p_body jsonb) RETURNS jsonb
    LANGUAGE plpgsql
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_action text := p_body ->> 'action';
BEGIN
    IF p_user IS NULL THEN
        PERFORM public.korvane_live_refuse(401, 'unauthorized', 'sign_in_required');
    END IF;
    IF jsonb_typeof(p_body -> 'action') IS DISTINCT FROM 'string' THEN
        PERFORM public.korvane_live_refuse(400, 'invalid_request', 'missing_action');
    END IF;
    IF v_action IN ('bind', 'connection_health', 'disconnect') THEN
        RETURN public.korvane_live_connection(p_user, v_action, p_body);
    ELSIF v_action = 'retarget' THEN
        RETURN public.korvane_live_retarget(p_user, p_body);
    END IF;
    PERFORM public.korvane_live_refuse(400, 'invalid_request', 'unknown_action');
    RETURN NULL;
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_live_structure(uuid, jsonb) FROM PUBLIC;
