-- Publishing a revision also takes a package stored in content-addressed segments: its
-- manifest may name it at any length, not only above the single-object limit.

CREATE OR REPLACE FUNCTION public.publish_korvane_viewer_revision(p_project_id text, p_project_name text,
        p_storage_path text, p_revision_key text, p_byte_length bigint, p_sha256 text,
        p_project_updated_at timestamptz, p_expected_revision_key text, p_writer_device_id text,
        p_mutation_kind text) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_require_user();
    v_expected_path text;
    v_head public.korvane_project_heads;
    v_row public.korvane_project_backups;
BEGIN
    IF p_mutation_kind IS NULL OR p_mutation_kind NOT IN ('viewer_photo_import', 'viewer_project_create') THEN
        RAISE EXCEPTION 'Invalid mutation kind' USING ERRCODE = '22023';
    END IF;
    IF p_writer_device_id IS NULL OR (p_writer_device_id <> 'viewer-windows' AND p_writer_device_id
            !~ '^viewer-[a-f0-9]{8}-[a-f0-9]{4}-4[a-f0-9]{3}-[89ab][a-f0-9]{3}-[a-f0-9]{12}$') THEN
        RAISE EXCEPTION 'Invalid writer device id' USING ERRCODE = '22023';
    END IF;
    IF p_project_id IS NULL OR p_project_id !~ '^[A-Za-z0-9._-]{1,100}$' OR p_project_id IN ('.', '..')
       OR p_project_name IS NULL OR length(p_project_name) NOT BETWEEN 1 AND 80 OR btrim(p_project_name) = ''
       OR p_revision_key IS NULL OR p_revision_key !~ '^[a-f0-9]{64}$' OR p_sha256 IS DISTINCT FROM p_revision_key
       OR p_byte_length IS NULL OR p_byte_length NOT BETWEEN 1 AND 1073741824 OR p_project_updated_at IS NULL
       OR (p_expected_revision_key IS NOT NULL AND p_expected_revision_key !~ '^[a-f0-9]{64}$') THEN
        RAISE EXCEPTION 'Invalid revision' USING ERRCODE = '22023';
    END IF;
    IF split_part(coalesce(p_storage_path, ''), '/', 1) <> v_user::text THEN
        RAISE EXCEPTION 'Storage path of another owner' USING ERRCODE = '42501';
    END IF;
    -- One object up to 40 MiB, or a manifest naming parts (above 40 MiB) or segments (any
    -- length); the package or its manifest is already stored.
    v_expected_path := v_user::text || '/' || p_project_id || '/' || p_sha256;
    IF p_storage_path <> v_expected_path || '/manifest.json'
       AND (p_byte_length > 41943040 OR p_storage_path <> v_expected_path || '.korvane') THEN
        RAISE EXCEPTION 'Storage path does not match the revision' USING ERRCODE = '22023';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM storage.objects o WHERE o.bucket_id = 'korvane-project-backups'
                   AND o.name = p_storage_path
                   AND (p_storage_path LIKE '%/manifest.json'
                        OR (o.byte_length = p_byte_length AND o.sha256 = p_sha256))) THEN
        RAISE EXCEPTION 'The revision''s package is not stored' USING ERRCODE = '22023';
    END IF;

    -- Writers of one project queue here, also while the project has no head yet.
    PERFORM pg_advisory_xact_lock(hashtextextended(v_user::text || '/' || p_project_id, 0));
    SELECT * INTO v_head FROM public.korvane_project_heads
        WHERE user_id = v_user AND project_id = p_project_id FOR UPDATE;
    IF v_head.revision_key IS DISTINCT FROM p_expected_revision_key THEN
        RAISE EXCEPTION '%', 'korvane_cloud_head_conflict:' || coalesce(v_head.revision_key, 'none')
            USING ERRCODE = '40001';
    END IF;

    -- The same content published again is the revision it already was.
    INSERT INTO public.korvane_project_backups (user_id, project_id, project_name, storage_path,
            revision_key, byte_length, sha256, project_updated_at)
        VALUES (v_user, p_project_id, p_project_name, p_storage_path, p_revision_key, p_byte_length,
            p_sha256, p_project_updated_at)
        ON CONFLICT (user_id, project_id, revision_key) DO NOTHING
        RETURNING * INTO v_row;
    IF v_row.id IS NULL THEN
        SELECT * INTO v_row FROM public.korvane_project_backups
            WHERE user_id = v_user AND project_id = p_project_id AND revision_key = p_revision_key;
    END IF;
    INSERT INTO public.korvane_project_heads AS h (user_id, project_id, backup_id, revision_key,
            generation, writer_device_id)
        VALUES (v_user, p_project_id, v_row.id, v_row.revision_key, 1, p_writer_device_id)
        ON CONFLICT (user_id, project_id) DO UPDATE SET backup_id = excluded.backup_id,
            revision_key = excluded.revision_key, generation = h.generation + 1,
            updated_at = now(), writer_device_id = excluded.writer_device_id;
    RETURN to_jsonb(v_row);
END
$$;
