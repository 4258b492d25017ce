-- Published previews of revisions and the card-image selection of each project, the
-- procedures that list and write them, the catalog carrying both, and the storage rule that
-- card-image objects are written once (preview objects may be replaced).

CREATE TABLE public.korvane_project_previews (
    backup_id uuid PRIMARY KEY REFERENCES public.korvane_project_backups ON DELETE CASCADE,
    user_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
    project_id text NOT NULL,
    revision_key text NOT NULL,
    storage_path text NOT NULL,
    byte_length bigint NOT NULL CHECK (byte_length BETWEEN 1 AND 524288),
    sha256 text NOT NULL CHECK (sha256 ~ '^[a-f0-9]{64}$'),
    media_type text NOT NULL CHECK (media_type = 'image/jpeg'),
    width integer NOT NULL CHECK (width = 720),
    height integer NOT NULL CHECK (height = 405),
    capture_count integer NOT NULL CHECK (capture_count BETWEEN 0 AND 500),
    variant_version integer NOT NULL CHECK (variant_version = 1),
    created_at timestamptz NOT NULL DEFAULT now()
);

-- One row per project that ever had a card image: an asset, or a tombstone (no asset) once
-- it was removed. The generation moves with every change.
CREATE TABLE public.korvane_project_card_images (
    user_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
    project_id text NOT NULL CHECK (project_id ~ '^[A-Za-z0-9._-]{1,100}$'),
    generation bigint NOT NULL CHECK (generation >= 1),
    selected_at timestamptz NOT NULL DEFAULT now(),
    asset_id uuid,
    source_backup_id uuid,
    source_revision_key text CHECK (source_revision_key ~ '^[a-f0-9]{64}$'),
    capture_id text CHECK (capture_id ~ '^[A-Za-z0-9._-]{1,160}$' AND capture_id NOT IN ('.', '..')),
    storage_path text,
    byte_length bigint CHECK (byte_length BETWEEN 1 AND 524288),
    sha256 text CHECK (sha256 ~ '^[a-f0-9]{64}$'),
    media_type text CHECK (media_type = 'image/jpeg'),
    width integer CHECK (width = 720),
    height integer CHECK (height = 405),
    variant_version integer CHECK (variant_version = 1),
    asset_created_at timestamptz,
    PRIMARY KEY (user_id, project_id),
    CHECK ((asset_id IS NULL) = (capture_id IS NULL) AND (asset_id IS NULL) = (storage_path IS NULL)
       AND (asset_id IS NULL) = (sha256 IS NULL) AND (asset_id IS NULL) = (asset_created_at IS NULL))
);

ALTER TABLE public.korvane_project_previews ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.korvane_project_card_images ENABLE ROW LEVEL SECURITY;
CREATE POLICY korvane_project_previews_owner ON public.korvane_project_previews
    FOR SELECT USING (user_id = public.korvane_auth_uid());
CREATE POLICY korvane_project_card_images_owner ON public.korvane_project_card_images
    FOR SELECT USING (user_id = public.korvane_auth_uid());
GRANT SELECT ON public.korvane_project_previews, public.korvane_project_card_images TO korvane_authenticated;

CREATE TRIGGER korvane_project_previews_sync AFTER INSERT OR UPDATE OR DELETE ON public.korvane_project_previews
    FOR EACH ROW EXECUTE FUNCTION public.korvane_sync_changed();
CREATE TRIGGER korvane_project_card_images_sync AFTER INSERT OR UPDATE OR DELETE ON public.korvane_project_card_images
    FOR EACH ROW EXECUTE FUNCTION public.korvane_sync_changed();

-- Card-image objects are content-addressed and shared by every choice of the same photo:
-- once written they are never replaced (the create-once upload answers 409 before this).
CREATE FUNCTION storage.korvane_card_image_objects_stay() RETURNS trigger
    LANGUAGE plpgsql
    AS $$
BEGIN
    IF OLD.name ~ '^[^/]+/[^/]+/card-images/v1/' THEN
        RAISE EXCEPTION 'Card image objects are written once' USING ERRCODE = '42501';
    END IF;
    RETURN NEW;
END
$$;
REVOKE EXECUTE ON FUNCTION storage.korvane_card_image_objects_stay() FROM PUBLIC;
CREATE TRIGGER korvane_card_image_objects_stay BEFORE UPDATE ON storage.objects
    FOR EACH ROW EXECUTE FUNCTION storage.korvane_card_image_objects_stay();

-- True when the owner's object at the path holds exactly that many bytes with that digest.
CREATE FUNCTION public.korvane_object_matches(p_name text, p_byte_length bigint, p_sha256 text) RETURNS boolean
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
        SELECT EXISTS (SELECT 1 FROM storage.objects o
            WHERE o.bucket_id = 'korvane-project-backups' AND o.name = p_name
              AND o.byte_length = p_byte_length AND o.sha256 = p_sha256)
    $$;
REVOKE EXECUTE ON FUNCTION public.korvane_object_matches(text, bigint, text) FROM PUBLIC;

-- Previews of the owner's revisions, newest first.
CREATE FUNCTION public.list_korvane_project_previews() RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_require_user();
BEGIN
    RETURN coalesce((SELECT jsonb_agg(to_jsonb(p) ORDER BY p.created_at DESC, p.backup_id)
        FROM public.korvane_project_previews p WHERE p.user_id = v_user), '[]'::jsonb);
END
$$;
REVOKE EXECUTE ON FUNCTION public.list_korvane_project_previews() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.list_korvane_project_previews() TO korvane_authenticated;

-- Records the preview of one of the owner's revisions once its object is in storage at the
-- revision's preview path with exactly the given length and digest; a later publish of the
-- same revision replaces the row.
CREATE FUNCTION public.publish_korvane_viewer_preview(p_backup_id uuid, p_project_id text, p_revision_key text,
        p_storage_path text, p_byte_length bigint, p_sha256 text, p_media_type text, p_width integer,
        p_height integer, p_capture_count integer, p_variant_version integer) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_require_user();
    v_row public.korvane_project_previews;
BEGIN
    IF p_backup_id IS NULL OR p_project_id IS NULL OR p_revision_key IS NULL OR p_sha256 IS NULL
       OR p_sha256 !~ '^[a-f0-9]{64}$' OR p_byte_length IS NULL OR p_byte_length NOT BETWEEN 1 AND 524288
       OR p_media_type IS DISTINCT FROM 'image/jpeg' OR p_width IS DISTINCT FROM 720
       OR p_height IS DISTINCT FROM 405 OR p_variant_version IS DISTINCT FROM 1
       OR p_capture_count IS NULL OR p_capture_count NOT BETWEEN 0 AND 500
       OR p_storage_path IS DISTINCT FROM v_user::text || '/' || p_project_id || '/' || p_revision_key
                                          || '/preview-v1-' || p_sha256 || '.jpg' THEN
        RAISE EXCEPTION 'Invalid preview' USING ERRCODE = '22023';
    END IF;
    PERFORM 1 FROM public.korvane_project_backups
        WHERE id = p_backup_id AND user_id = v_user AND project_id = p_project_id AND revision_key = p_revision_key;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Unknown revision' USING ERRCODE = 'PT404';
    END IF;
    IF NOT public.korvane_object_matches(p_storage_path, p_byte_length, p_sha256) THEN
        RAISE EXCEPTION 'korvane_cloud_preview_object_mismatch' USING ERRCODE = '22023';
    END IF;
    INSERT INTO public.korvane_project_previews AS p (backup_id, user_id, project_id, revision_key, storage_path,
            byte_length, sha256, media_type, width, height, capture_count, variant_version)
        VALUES (p_backup_id, v_user, p_project_id, p_revision_key, p_storage_path, p_byte_length, p_sha256,
            p_media_type, p_width, p_height, p_capture_count, p_variant_version)
        ON CONFLICT (backup_id) DO UPDATE SET storage_path = EXCLUDED.storage_path,
            byte_length = EXCLUDED.byte_length, sha256 = EXCLUDED.sha256,
            capture_count = EXCLUDED.capture_count, created_at = now()
        RETURNING * INTO v_row;
    RETURN to_jsonb(v_row);
END
$$;
REVOKE EXECUTE ON FUNCTION public.publish_korvane_viewer_preview(uuid, text, text, text, bigint, text, text,
    integer, integer, integer, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.publish_korvane_viewer_preview(uuid, text, text, text, bigint, text, text,
    integer, integer, integer, integer) TO korvane_authenticated;

-- The owner's card-image selections of projects that still have revisions.
CREATE FUNCTION public.list_korvane_project_card_images() RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_require_user();
BEGIN
    RETURN coalesce((SELECT jsonb_agg(to_jsonb(c) ORDER BY c.project_id)
        FROM public.korvane_project_card_images c
        WHERE c.user_id = v_user
          AND EXISTS (SELECT 1 FROM public.korvane_project_backups b
                      WHERE b.user_id = v_user AND b.project_id = c.project_id)), '[]'::jsonb);
END
$$;
REVOKE EXECUTE ON FUNCTION public.list_korvane_project_card_images() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.list_korvane_project_card_images() TO korvane_authenticated;

-- Locks the project's selection for a compare-and-set and refuses a stale expected generation
-- with the conflict marker: the current generation, or "none" without a selection.
CREATE FUNCTION public.korvane_card_image_lock(p_user uuid, p_project_id text, p_expected_generation bigint)
        RETURNS public.korvane_project_card_images
    LANGUAGE plpgsql
    AS $$
DECLARE
    v_row public.korvane_project_card_images;
BEGIN
    -- Serialises the first selection of a project too, which has no row to lock yet.
    PERFORM pg_advisory_xact_lock(hashtext('korvane_card_image:' || p_user::text || '/' || p_project_id));
    SELECT * INTO v_row FROM public.korvane_project_card_images
        WHERE user_id = p_user AND project_id = p_project_id FOR UPDATE;
    IF coalesce(v_row.generation, 0) <> p_expected_generation THEN
        RAISE EXCEPTION '%', 'korvane_cloud_project_card_image_conflict:'
                || coalesce(v_row.generation::text, 'none') USING ERRCODE = '40001';
    END IF;
    RETURN v_row;
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_card_image_lock(uuid, text, bigint) FROM PUBLIC;

-- Selects a card image made from a photo of the project's current revision. The object must
-- be in storage at its content path with that length and digest. A head that moved on is a
-- "head" conflict; the same content again leaves the selection as it is.
CREATE FUNCTION public.set_korvane_viewer_card_image(p_project_id text, p_source_backup_id uuid,
        p_source_revision_key text, p_capture_id text, p_storage_path text, p_byte_length bigint, p_sha256 text,
        p_media_type text, p_width integer, p_height integer, p_variant_version integer,
        p_expected_generation bigint) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_require_user();
    v_row public.korvane_project_card_images;
    v_head public.korvane_project_heads;
BEGIN
    IF p_project_id IS NULL OR p_project_id !~ '^[A-Za-z0-9._-]{1,100}$' OR p_source_backup_id IS NULL
       OR p_capture_id IS NULL OR p_capture_id !~ '^[A-Za-z0-9._-]{1,160}$' OR p_capture_id IN ('.', '..')
       OR p_sha256 IS NULL OR p_sha256 !~ '^[a-f0-9]{64}$'
       OR p_byte_length IS NULL OR p_byte_length NOT BETWEEN 1 AND 524288
       OR p_media_type IS DISTINCT FROM 'image/jpeg' OR p_width IS DISTINCT FROM 720
       OR p_height IS DISTINCT FROM 405 OR p_variant_version IS DISTINCT FROM 1
       OR p_expected_generation IS NULL OR p_expected_generation < 0
       OR p_storage_path IS DISTINCT FROM v_user::text || '/' || p_project_id || '/card-images/v1/'
                                          || p_capture_id || '-' || p_sha256 || '.jpg' THEN
        RAISE EXCEPTION 'Invalid card image' USING ERRCODE = '22023';
    END IF;
    SELECT * INTO v_head FROM public.korvane_project_heads
        WHERE user_id = v_user AND project_id = p_project_id FOR SHARE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Unknown project' USING ERRCODE = 'PT404';
    END IF;
    IF v_head.backup_id <> p_source_backup_id OR v_head.revision_key IS DISTINCT FROM p_source_revision_key THEN
        RAISE EXCEPTION 'korvane_cloud_project_card_image_conflict:head' USING ERRCODE = '40001';
    END IF;
    IF NOT public.korvane_object_matches(p_storage_path, p_byte_length, p_sha256) THEN
        RAISE EXCEPTION 'korvane_cloud_project_card_image_object_mismatch' USING ERRCODE = '22023';
    END IF;
    v_row := public.korvane_card_image_lock(v_user, p_project_id, p_expected_generation);
    IF v_row.asset_id IS NOT NULL AND v_row.capture_id = p_capture_id AND v_row.storage_path = p_storage_path
       AND v_row.byte_length = p_byte_length AND v_row.sha256 = p_sha256 THEN
        RETURN to_jsonb(v_row);
    END IF;
    INSERT INTO public.korvane_project_card_images AS c (user_id, project_id, generation, selected_at, asset_id,
            source_backup_id, source_revision_key, capture_id, storage_path, byte_length, sha256, media_type,
            width, height, variant_version, asset_created_at)
        VALUES (v_user, p_project_id, p_expected_generation + 1, now(), gen_random_uuid(), p_source_backup_id,
            p_source_revision_key, p_capture_id, p_storage_path, p_byte_length, p_sha256, p_media_type,
            p_width, p_height, p_variant_version,
            (SELECT created_at FROM storage.objects
             WHERE bucket_id = 'korvane-project-backups' AND name = p_storage_path))
        ON CONFLICT (user_id, project_id) DO UPDATE SET generation = EXCLUDED.generation,
            selected_at = EXCLUDED.selected_at, asset_id = EXCLUDED.asset_id,
            source_backup_id = EXCLUDED.source_backup_id, source_revision_key = EXCLUDED.source_revision_key,
            capture_id = EXCLUDED.capture_id, storage_path = EXCLUDED.storage_path,
            byte_length = EXCLUDED.byte_length, sha256 = EXCLUDED.sha256, media_type = EXCLUDED.media_type,
            width = EXCLUDED.width, height = EXCLUDED.height, variant_version = EXCLUDED.variant_version,
            asset_created_at = EXCLUDED.asset_created_at
        RETURNING * INTO v_row;
    RETURN to_jsonb(v_row);
END
$$;
REVOKE EXECUTE ON FUNCTION public.set_korvane_viewer_card_image(text, uuid, text, text, text, bigint, text, text,
    integer, integer, integer, bigint) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.set_korvane_viewer_card_image(text, uuid, text, text, text, bigint, text, text,
    integer, integer, integer, bigint) TO korvane_authenticated;

-- Removes the card image: an asset becomes a tombstone at the next generation, a project
-- without a selection gets a tombstone at generation 1, a tombstone stays. "cleared" tells
-- whether an asset was removed.
CREATE FUNCTION public.clear_korvane_viewer_card_image(p_project_id text, p_expected_generation bigint) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_require_user();
    v_row public.korvane_project_card_images;
    v_cleared boolean;
BEGIN
    IF p_project_id IS NULL OR p_project_id !~ '^[A-Za-z0-9._-]{1,100}$'
       OR p_expected_generation IS NULL OR p_expected_generation < 0 THEN
        RAISE EXCEPTION 'Invalid card image' USING ERRCODE = '22023';
    END IF;
    PERFORM 1 FROM public.korvane_project_heads WHERE user_id = v_user AND project_id = p_project_id;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Unknown project' USING ERRCODE = 'PT404';
    END IF;
    v_row := public.korvane_card_image_lock(v_user, p_project_id, p_expected_generation);
    v_cleared := v_row.asset_id IS NOT NULL;
    IF v_row.generation IS NULL THEN
        INSERT INTO public.korvane_project_card_images (user_id, project_id, generation)
            VALUES (v_user, p_project_id, 1) RETURNING * INTO v_row;
    ELSIF v_cleared THEN
        UPDATE public.korvane_project_card_images SET generation = generation + 1, selected_at = now(),
                asset_id = NULL, source_backup_id = NULL, source_revision_key = NULL, capture_id = NULL,
                storage_path = NULL, byte_length = NULL, sha256 = NULL, media_type = NULL, width = NULL,
                height = NULL, variant_version = NULL, asset_created_at = NULL
            WHERE user_id = v_user AND project_id = p_project_id RETURNING * INTO v_row;
    END IF;
    RETURN to_jsonb(v_row) || jsonb_build_object('cleared', v_cleared);
END
$$;
REVOKE EXECUTE ON FUNCTION public.clear_korvane_viewer_card_image(text, bigint) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.clear_korvane_viewer_card_image(text, bigint) TO korvane_authenticated;

-- The catalog now carries the previews of the current revisions and the card-image
-- selections of the projects with a head.
CREATE OR REPLACE FUNCTION public.korvane_sync_catalog_v1(p_known_generation bigint DEFAULT NULL) RETURNS jsonb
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
        'previews', coalesce((SELECT jsonb_agg(to_jsonb(p) ORDER BY p.created_at DESC, p.backup_id)
            FROM public.korvane_project_heads h JOIN public.korvane_project_previews p ON p.backup_id = h.backup_id
            WHERE h.user_id = v_user), '[]'::jsonb),
        'cardImages', coalesce((SELECT jsonb_agg(to_jsonb(c) ORDER BY c.project_id)
            FROM public.korvane_project_card_images c JOIN public.korvane_project_heads h
                ON h.user_id = c.user_id AND h.project_id = c.project_id
            WHERE c.user_id = v_user), '[]'::jsonb));
END
$$;
