-- The owner's cloud library: revisions, project heads, archive items and project lifecycles,
-- a sync generation per owner that every change raises (with a change hint on the owner's
-- realtime channel), and the procedures the viewer reads and changes them with.

CREATE TABLE public.korvane_project_backups (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    user_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
    project_id text NOT NULL CHECK (project_id ~ '^[A-Za-z0-9._-]{1,100}$'),
    project_name text NOT NULL CHECK (length(project_name) BETWEEN 1 AND 80),
    storage_path text NOT NULL,
    revision_key text NOT NULL CHECK (revision_key ~ '^[a-f0-9]{64}$'),
    byte_length bigint NOT NULL CHECK (byte_length BETWEEN 1 AND 1073741824),
    sha256 text NOT NULL CHECK (sha256 = revision_key),
    project_updated_at timestamptz NOT NULL,
    created_at timestamptz NOT NULL DEFAULT now(),
    UNIQUE (user_id, project_id, revision_key)
);
CREATE INDEX korvane_project_backups_history ON public.korvane_project_backups (user_id, project_id, created_at DESC, id DESC);

CREATE TABLE public.korvane_project_heads (
    user_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
    project_id text NOT NULL,
    backup_id uuid NOT NULL REFERENCES public.korvane_project_backups ON DELETE CASCADE,
    revision_key text NOT NULL,
    generation bigint NOT NULL CHECK (generation >= 1),
    updated_at timestamptz NOT NULL DEFAULT now(),
    writer_device_id text CHECK (length(writer_device_id) BETWEEN 1 AND 160),
    PRIMARY KEY (user_id, project_id)
);

CREATE TABLE public.korvane_cloud_archive_items (
    user_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
    project_id text NOT NULL,
    item_type text NOT NULL CHECK (item_type IN ('project', 'photo')),
    item_id text NOT NULL CHECK (length(item_id) BETWEEN 1 AND 160),
    archived_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (user_id, project_id, item_type, item_id),
    CHECK (item_type <> 'project' OR item_id = project_id)
);

CREATE TABLE public.korvane_project_lifecycles (
    user_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
    project_id text NOT NULL,
    lifecycle_generation bigint NOT NULL DEFAULT 0 CHECK (lifecycle_generation >= 0),
    archived boolean NOT NULL DEFAULT false,
    archived_folder_ids text[],
    trashed_at timestamptz,
    restore_before timestamptz,
    PRIMARY KEY (user_id, project_id),
    CHECK ((trashed_at IS NULL) = (restore_before IS NULL))
);

CREATE TABLE public.korvane_sync_generations (
    user_id uuid PRIMARY KEY REFERENCES auth.users ON DELETE CASCADE,
    generation bigint NOT NULL DEFAULT 0
);

ALTER TABLE public.korvane_project_backups ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.korvane_project_heads ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.korvane_cloud_archive_items ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.korvane_project_lifecycles ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.korvane_sync_generations ENABLE ROW LEVEL SECURITY;
-- The tables are read directly (the fallback of the catalog); only the owner's rows show.
CREATE POLICY korvane_project_backups_owner ON public.korvane_project_backups
    FOR SELECT USING (user_id = public.korvane_auth_uid());
CREATE POLICY korvane_project_heads_owner ON public.korvane_project_heads
    FOR SELECT USING (user_id = public.korvane_auth_uid());
CREATE POLICY korvane_cloud_archive_items_owner ON public.korvane_cloud_archive_items
    FOR SELECT USING (user_id = public.korvane_auth_uid());
GRANT SELECT ON public.korvane_project_backups, public.korvane_project_heads,
    public.korvane_cloud_archive_items TO korvane_authenticated;

-- Raises the owner's generation and hints the change on the owner's channel. The hint carries
-- no data; only the server sends it (clients cannot broadcast).
CREATE FUNCTION public.korvane_sync_touch(p_user uuid) RETURNS void
    LANGUAGE sql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
        INSERT INTO public.korvane_sync_generations AS g (user_id, generation) VALUES (p_user, 1)
            ON CONFLICT (user_id) DO UPDATE SET generation = g.generation + 1;
        SELECT pg_notify('korvane_realtime',
            jsonb_build_object('channel', 'korvane-sync:' || p_user::text, 'event', 'changed')::text);
    $$;
REVOKE EXECUTE ON FUNCTION public.korvane_sync_touch(uuid) FROM PUBLIC;

CREATE FUNCTION public.korvane_sync_changed() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
BEGIN
    IF TG_OP IN ('UPDATE', 'DELETE') THEN
        PERFORM public.korvane_sync_touch(OLD.user_id);
    END IF;
    IF TG_OP IN ('INSERT', 'UPDATE') AND (TG_OP = 'INSERT' OR NEW.user_id IS DISTINCT FROM OLD.user_id) THEN
        PERFORM public.korvane_sync_touch(NEW.user_id);
    END IF;
    RETURN NULL;
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_sync_changed() FROM PUBLIC;
CREATE TRIGGER korvane_project_backups_sync AFTER INSERT OR UPDATE OR DELETE ON public.korvane_project_backups
    FOR EACH ROW EXECUTE FUNCTION public.korvane_sync_changed();
CREATE TRIGGER korvane_project_heads_sync AFTER INSERT OR UPDATE OR DELETE ON public.korvane_project_heads
    FOR EACH ROW EXECUTE FUNCTION public.korvane_sync_changed();
CREATE TRIGGER korvane_cloud_archive_items_sync AFTER INSERT OR UPDATE OR DELETE ON public.korvane_cloud_archive_items
    FOR EACH ROW EXECUTE FUNCTION public.korvane_sync_changed();
CREATE TRIGGER korvane_project_lifecycles_sync AFTER INSERT OR UPDATE OR DELETE ON public.korvane_project_lifecycles
    FOR EACH ROW EXECUTE FUNCTION public.korvane_sync_changed();

CREATE FUNCTION public.korvane_require_user() RETURNS uuid
    LANGUAGE plpgsql STABLE
    AS $$
DECLARE
    v_user uuid := public.korvane_auth_uid();
BEGIN
    IF v_user IS NULL THEN
        RAISE EXCEPTION 'Sign-in required' USING ERRCODE = '42501';
    END IF;
    RETURN v_user;
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_require_user() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.korvane_require_user() TO korvane_authenticated;

-- The owner's whole library at its generation: each head's revision, the heads, the archive
-- items, no previews or card images yet; only the notice when the caller holds the generation.
CREATE FUNCTION public.korvane_sync_catalog_v1(p_known_generation bigint DEFAULT NULL) RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_require_user();
    v_generation bigint;
BEGIN
    SELECT generation INTO v_generation FROM public.korvane_sync_generations WHERE user_id = v_user;
    v_generation := coalesce(v_generation, 0);
    IF p_known_generation IS NOT NULL AND p_known_generation = v_generation THEN
        RETURN jsonb_build_object('ownerId', v_user, 'generation', v_generation, 'unchanged', true);
    END IF;
    RETURN jsonb_build_object(
        'ownerId', v_user, 'generation', v_generation, 'unchanged', false,
        'backups', coalesce((SELECT jsonb_agg(to_jsonb(b) ORDER BY b.created_at DESC, b.id DESC)
            FROM public.korvane_project_heads h JOIN public.korvane_project_backups b ON b.id = h.backup_id
            WHERE h.user_id = v_user), '[]'::jsonb),
        'heads', coalesce((SELECT jsonb_agg(to_jsonb(h) ORDER BY h.updated_at DESC, h.project_id)
            FROM public.korvane_project_heads h WHERE h.user_id = v_user), '[]'::jsonb),
        'archives', coalesce((SELECT jsonb_agg(to_jsonb(a) ORDER BY a.archived_at DESC)
            FROM public.korvane_cloud_archive_items a WHERE a.user_id = v_user), '[]'::jsonb),
        'previews', '[]'::jsonb,
        'cardImages', '[]'::jsonb);
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_sync_catalog_v1(bigint) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.korvane_sync_catalog_v1(bigint) TO korvane_authenticated;

-- One page of a project's revisions, newest first, after the keyset cursor.
CREATE FUNCTION public.korvane_sync_history_v1(p_project_id text, p_before_created_at timestamptz DEFAULT NULL,
        p_before_id uuid DEFAULT NULL, p_limit integer DEFAULT 50) RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_require_user();
BEGIN
    IF p_limit IS NULL OR p_limit < 1 OR p_limit > 50 OR (p_before_created_at IS NULL) <> (p_before_id IS NULL) THEN
        RAISE EXCEPTION 'Invalid history page' USING ERRCODE = '22023';
    END IF;
    RETURN coalesce((SELECT jsonb_agg(to_jsonb(page) ORDER BY page.created_at DESC, page.id DESC) FROM (
        SELECT b.* FROM public.korvane_project_backups b
        WHERE b.user_id = v_user AND b.project_id = p_project_id
          AND (p_before_created_at IS NULL OR (b.created_at, b.id) < (p_before_created_at, p_before_id))
        ORDER BY b.created_at DESC, b.id DESC LIMIT p_limit) page), '[]'::jsonb);
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_sync_history_v1(text, timestamptz, uuid, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.korvane_sync_history_v1(text, timestamptz, uuid, integer) TO korvane_authenticated;

-- Archives (true) or restores (false) one photo or project of the owner.
CREATE FUNCTION public.set_korvane_viewer_archive_item(p_project_id text, p_item_type text, p_item_id text,
        p_archived boolean) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_require_user();
BEGIN
    IF p_project_id IS NULL OR p_project_id !~ '^[A-Za-z0-9._-]{1,100}$' OR p_item_type NOT IN ('project', 'photo')
       OR p_item_id IS NULL OR length(p_item_id) NOT BETWEEN 1 AND 160 OR p_item_id ~ '[\x01-\x1f]'
       OR (p_item_type = 'project' AND p_item_id <> p_project_id) OR p_archived IS NULL THEN
        RAISE EXCEPTION 'Invalid archive item' USING ERRCODE = '22023';
    END IF;
    IF p_archived THEN
        INSERT INTO public.korvane_cloud_archive_items (user_id, project_id, item_type, item_id)
            VALUES (v_user, p_project_id, p_item_type, p_item_id) ON CONFLICT DO NOTHING;
    ELSE
        DELETE FROM public.korvane_cloud_archive_items
            WHERE user_id = v_user AND project_id = p_project_id AND item_type = p_item_type AND item_id = p_item_id;
    END IF;
    RETURN jsonb_build_object('archived', p_archived);
END
$$;
REVOKE EXECUTE ON FUNCTION public.set_korvane_viewer_archive_item(text, text, text, boolean) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.set_korvane_viewer_archive_item(text, text, text, boolean) TO korvane_authenticated;

-- A project's lifecycle row as the viewer reads it.
CREATE FUNCTION public.korvane_lifecycle_row(p_user uuid, h public.korvane_project_heads,
        l public.korvane_project_lifecycles, p_name text) RETURNS jsonb
    LANGUAGE sql STABLE
    AS $$
        SELECT jsonb_build_object('ownerId', p_user, 'projectId', h.project_id, 'revisionKey', h.revision_key,
            'headGeneration', h.generation, 'lifecycleGeneration', coalesce(l.lifecycle_generation, 0),
            'archived', coalesce(l.archived, false), 'archivedFolderIds', to_jsonb(l.archived_folder_ids),
            'trashedAt', l.trashed_at, 'restoreBefore', l.restore_before, 'projectName', p_name)
    $$;
REVOKE EXECUTE ON FUNCTION public.korvane_lifecycle_row(uuid, public.korvane_project_heads, public.korvane_project_lifecycles, text) FROM PUBLIC;

CREATE FUNCTION public.korvane_project_lifecycle_snapshot() RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_require_user();
BEGIN
    RETURN jsonb_build_object('ownerId', v_user, 'rows', coalesce((
        SELECT jsonb_agg(public.korvane_lifecycle_row(v_user, h, l, b.project_name) ORDER BY h.project_id)
        FROM public.korvane_project_heads h
        JOIN public.korvane_project_backups b ON b.id = h.backup_id
        LEFT JOIN public.korvane_project_lifecycles l ON l.user_id = h.user_id AND l.project_id = h.project_id
        WHERE h.user_id = v_user), '[]'::jsonb));
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_project_lifecycle_snapshot() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.korvane_project_lifecycle_snapshot() TO korvane_authenticated;

-- The three mutations: compare-and-set of the head's revision and the lifecycle generation
-- under row locks; a stale one is refused with 409. Trash lasts 30 days.
CREATE FUNCTION public.korvane_project_lifecycle_mutate(p_action text, p_project_id text,
        p_expected_revision_key text, p_expected_generation bigint, p_archived boolean) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_require_user();
    v_head public.korvane_project_heads;
    v_life public.korvane_project_lifecycles;
    v_name text;
BEGIN
    SELECT * INTO v_head FROM public.korvane_project_heads
        WHERE user_id = v_user AND project_id = p_project_id FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Unknown project' USING ERRCODE = 'PT404';
    END IF;
    INSERT INTO public.korvane_project_lifecycles (user_id, project_id) VALUES (v_user, p_project_id)
        ON CONFLICT DO NOTHING;
    SELECT * INTO v_life FROM public.korvane_project_lifecycles
        WHERE user_id = v_user AND project_id = p_project_id FOR UPDATE;
    IF v_head.revision_key IS DISTINCT FROM p_expected_revision_key
       OR v_life.lifecycle_generation IS DISTINCT FROM p_expected_generation THEN
        RAISE EXCEPTION 'Project lifecycle changed' USING ERRCODE = 'PT409';
    END IF;
    UPDATE public.korvane_project_lifecycles SET
        lifecycle_generation = lifecycle_generation + 1,
        archived = CASE WHEN p_action = 'archive_set' THEN p_archived ELSE archived END,
        trashed_at = CASE p_action WHEN 'trash' THEN now() WHEN 'restore' THEN NULL ELSE trashed_at END,
        restore_before = CASE p_action WHEN 'trash' THEN now() + interval '30 days' WHEN 'restore' THEN NULL
                                       ELSE restore_before END
        WHERE user_id = v_user AND project_id = p_project_id RETURNING * INTO v_life;
    SELECT project_name INTO v_name FROM public.korvane_project_backups WHERE id = v_head.backup_id;
    RETURN public.korvane_lifecycle_row(v_user, v_head, v_life, v_name);
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_project_lifecycle_mutate(text, text, text, bigint, boolean) FROM PUBLIC;

CREATE FUNCTION public.korvane_project_trash(p_project_id text, p_expected_revision_key text,
        p_expected_generation bigint) RETURNS jsonb
    LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, public
    AS $$ SELECT public.korvane_project_lifecycle_mutate('trash', p_project_id, p_expected_revision_key, p_expected_generation, NULL) $$;
CREATE FUNCTION public.korvane_project_restore(p_project_id text, p_expected_revision_key text,
        p_expected_generation bigint) RETURNS jsonb
    LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog, public
    AS $$ SELECT public.korvane_project_lifecycle_mutate('restore', p_project_id, p_expected_revision_key, p_expected_generation, NULL) $$;
CREATE FUNCTION public.korvane_project_archive_set(p_project_id text, p_expected_revision_key text,
        p_expected_generation bigint, p_archived boolean) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, public
    AS $$
BEGIN
    IF p_archived IS NULL THEN
        RAISE EXCEPTION 'Archived flag required' USING ERRCODE = '22023';
    END IF;
    RETURN public.korvane_project_lifecycle_mutate('archive_set', p_project_id, p_expected_revision_key, p_expected_generation, p_archived);
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_project_trash(text, text, bigint) FROM PUBLIC;
REVOKE EXECUTE ON FUNCTION public.korvane_project_restore(text, text, bigint) FROM PUBLIC;
REVOKE EXECUTE ON FUNCTION public.korvane_project_archive_set(text, text, bigint, boolean) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.korvane_project_trash(text, text, bigint) TO korvane_authenticated;
GRANT EXECUTE ON FUNCTION public.korvane_project_restore(text, text, bigint) TO korvane_authenticated;
GRANT EXECUTE ON FUNCTION public.korvane_project_archive_set(text, text, bigint, boolean) TO korvane_authenticated;
