-- Moving photos between two projects of one owner: both new revisions become the projects'
-- heads in one transaction or neither does. Each move carries the client's request id; the
-- reply is kept with it, so a resend of the same request gets the same rows back and another
-- request under a used id is refused.

CREATE TABLE public.korvane_capture_move_requests (
    user_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
    request_id text NOT NULL,
    parameters jsonb NOT NULL,
    reply jsonb NOT NULL,
    created_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (user_id, request_id)
);
-- Kept for the procedure only: no policy, so no caller reads it directly.
ALTER TABLE public.korvane_capture_move_requests ENABLE ROW LEVEL SECURITY;

-- One side of a move checked as the revision it will become; raises 22023 for a malformed
-- side and 42501 for a path outside the caller's folder.
CREATE FUNCTION public.korvane_capture_move_side_check(p_user uuid, p_side jsonb, p_expected_required boolean)
    RETURNS void
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_project text := p_side ->> 'project_id';
    v_name text := p_side ->> 'project_name';
    v_path text := p_side ->> 'storage_path';
    v_key text := p_side ->> 'revision_key';
    v_length bigint;
    v_expected_path text;
BEGIN
    IF jsonb_typeof(p_side) IS DISTINCT FROM 'object' OR jsonb_typeof(p_side -> 'byte_length') IS DISTINCT FROM 'number'
       OR (p_side ->> 'byte_length') !~ '^[0-9]{1,10}$' THEN
        RAISE EXCEPTION 'Invalid move side' USING ERRCODE = '22023';
    END IF;
    v_length := (p_side ->> 'byte_length')::bigint;
    IF v_project IS NULL OR v_project !~ '^[A-Za-z0-9._-]{1,100}$' OR v_project IN ('.', '..')
       OR v_name IS NULL OR length(v_name) NOT BETWEEN 1 AND 80 OR btrim(v_name) = ''
       OR v_key IS NULL OR v_key !~ '^[a-f0-9]{64}$' OR (p_side ->> 'sha256') IS DISTINCT FROM v_key
       OR v_length NOT BETWEEN 1 AND 1073741824 OR (p_side ->> 'project_updated_at') IS NULL
       OR jsonb_typeof(p_side -> 'expected_revision_key') NOT IN ('string', 'null')
       OR (p_expected_required AND (p_side ->> 'expected_revision_key') IS NULL)
       OR (p_side ->> 'expected_revision_key') !~ '^[a-f0-9]{64}$' THEN
        RAISE EXCEPTION 'Invalid move side' USING ERRCODE = '22023';
    END IF;
    PERFORM (p_side ->> 'project_updated_at')::timestamptz;
    IF split_part(coalesce(v_path, ''), '/', 1) <> p_user::text THEN
        RAISE EXCEPTION 'Storage path of another owner' USING ERRCODE = '42501';
    END IF;
    v_expected_path := p_user::text || '/' || v_project || '/' || v_key
        || (CASE WHEN v_length <= 41943040 THEN '.korvane' ELSE '/manifest.json' END);
    IF v_path <> v_expected_path THEN
        RAISE EXCEPTION 'Storage path does not match the revision' USING ERRCODE = '22023';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM storage.objects o WHERE o.bucket_id = 'korvane-project-backups'
                   AND o.name = v_path
                   AND (v_length > 41943040 OR (o.byte_length = v_length AND o.sha256 = v_key))) THEN
        RAISE EXCEPTION 'The package of a move side is not stored' USING ERRCODE = '22023';
    END IF;
EXCEPTION
    WHEN invalid_datetime_format OR datetime_field_overflow OR invalid_text_representation THEN
        RAISE EXCEPTION 'Invalid move side' USING ERRCODE = '22023';
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_capture_move_side_check(uuid, jsonb, boolean) FROM PUBLIC;

-- The side's revision row (the same content published again is the row it already was) and
-- the project's head moved to it.
CREATE FUNCTION public.korvane_capture_move_apply_side(p_user uuid, p_side jsonb)
    RETURNS public.korvane_project_backups
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_row public.korvane_project_backups;
BEGIN
    INSERT INTO public.korvane_project_backups (user_id, project_id, project_name, storage_path,
            revision_key, byte_length, sha256, project_updated_at)
        VALUES (p_user, p_side ->> 'project_id', p_side ->> 'project_name', p_side ->> 'storage_path',
            p_side ->> 'revision_key', (p_side ->> 'byte_length')::bigint, p_side ->> 'sha256',
            (p_side ->> 'project_updated_at')::timestamptz)
        ON CONFLICT (user_id, project_id, revision_key) DO NOTHING
        RETURNING * INTO v_row;
    IF v_row.id IS NULL THEN
        SELECT * INTO v_row FROM public.korvane_project_backups
            WHERE user_id = p_user AND project_id = p_side ->> 'project_id'
              AND revision_key = p_side ->> 'revision_key';
    END IF;
    INSERT INTO public.korvane_project_heads AS h (user_id, project_id, backup_id, revision_key, generation)
        VALUES (p_user, v_row.project_id, v_row.id, v_row.revision_key, 1)
        ON CONFLICT (user_id, project_id) DO UPDATE SET backup_id = excluded.backup_id,
            revision_key = excluded.revision_key, generation = h.generation + 1,
            updated_at = now(), writer_device_id = NULL;
    RETURN v_row;
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_capture_move_apply_side(uuid, jsonb) FROM PUBLIC;

CREATE FUNCTION public.publish_korvane_viewer_capture_move(p_request_id text, p_source jsonb,
        p_target jsonb, p_capture_ids jsonb) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_require_user();
    v_parameters jsonb;
    v_request public.korvane_capture_move_requests;
    v_source_project text := p_source ->> 'project_id';
    v_target_project text := p_target ->> 'project_id';
    v_source_head text;
    v_target_head text;
    v_source_moved boolean;
    v_target_moved boolean;
    v_source_row public.korvane_project_backups;
    v_target_row public.korvane_project_backups;
    v_reply jsonb;
BEGIN
    IF p_request_id IS NULL
       OR p_request_id !~ '^[a-f0-9]{8}-[a-f0-9]{4}-[1-5][a-f0-9]{3}-[89ab][a-f0-9]{3}-[a-f0-9]{12}$' THEN
        RAISE EXCEPTION 'Invalid move request id' USING ERRCODE = '22023';
    END IF;
    IF jsonb_typeof(p_capture_ids) IS DISTINCT FROM 'array'
       OR jsonb_array_length(p_capture_ids) NOT BETWEEN 1 AND 5000
       OR EXISTS (SELECT 1 FROM jsonb_array_elements(p_capture_ids) c(id)
                  WHERE jsonb_typeof(c.id) <> 'string' OR length(c.id #>> '{}') NOT BETWEEN 1 AND 160
                     OR (c.id #>> '{}') ~ '[\x01-\x1f\x7f]')
       OR (SELECT count(DISTINCT c.id) FROM jsonb_array_elements(p_capture_ids) c(id))
          <> jsonb_array_length(p_capture_ids) THEN
        RAISE EXCEPTION 'Invalid moved photos' USING ERRCODE = '22023';
    END IF;
    PERFORM public.korvane_capture_move_side_check(v_user, p_source, true);
    PERFORM public.korvane_capture_move_side_check(v_user, p_target, false);
    IF v_source_project = v_target_project THEN
        RAISE EXCEPTION 'A move needs two projects' USING ERRCODE = '22023';
    END IF;

    -- A request id names one move for good: its resend gets the kept reply.
    v_parameters := jsonb_build_object('source', p_source, 'target', p_target, 'capture_ids', p_capture_ids);
    PERFORM pg_advisory_xact_lock(hashtextextended('capture-move/' || v_user::text || '/' || p_request_id, 0));
    SELECT * INTO v_request FROM public.korvane_capture_move_requests
        WHERE user_id = v_user AND request_id = p_request_id;
    IF FOUND THEN
        IF v_request.parameters = v_parameters THEN
            RETURN v_request.reply;
        END IF;
        RAISE EXCEPTION 'korvane_capture_move_request_reused' USING ERRCODE = '22023';
    END IF;

    -- Both projects' writers queue here (the keys of the single publish), always in one order,
    -- so two moves between the same projects never wait on each other crosswise.
    PERFORM pg_advisory_xact_lock(hashtextextended(v_user::text || '/' || least(v_source_project, v_target_project), 0));
    PERFORM pg_advisory_xact_lock(hashtextextended(v_user::text || '/' || greatest(v_source_project, v_target_project), 0));
    SELECT revision_key INTO v_source_head FROM public.korvane_project_heads
        WHERE user_id = v_user AND project_id = v_source_project FOR UPDATE;
    SELECT revision_key INTO v_target_head FROM public.korvane_project_heads
        WHERE user_id = v_user AND project_id = v_target_project FOR UPDATE;
    v_source_moved := v_source_head IS DISTINCT FROM p_source ->> 'expected_revision_key';
    v_target_moved := v_target_head IS DISTINCT FROM p_target ->> 'expected_revision_key';
    IF v_source_moved AND v_target_moved THEN
        RAISE EXCEPTION 'korvane_review_move_head_mismatch' USING ERRCODE = '40001';
    ELSIF v_source_moved THEN
        RAISE EXCEPTION 'korvane_capture_move_head_conflict:source' USING ERRCODE = '40001';
    ELSIF v_target_moved THEN
        RAISE EXCEPTION 'korvane_capture_move_head_conflict:target' USING ERRCODE = '40001';
    END IF;

    v_source_row := public.korvane_capture_move_apply_side(v_user, p_source);
    v_target_row := public.korvane_capture_move_apply_side(v_user, p_target);
    v_reply := jsonb_build_object('request_id', p_request_id, 'source_revision', to_jsonb(v_source_row),
        'target_revision', to_jsonb(v_target_row));
    INSERT INTO public.korvane_capture_move_requests (user_id, request_id, parameters, reply)
        VALUES (v_user, p_request_id, v_parameters, v_reply);
    RETURN v_reply;
END
$$;
REVOKE EXECUTE ON FUNCTION public.publish_korvane_viewer_capture_move(text, jsonb, jsonb, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.publish_korvane_viewer_capture_move(text, jsonb, jsonb, jsonb) TO korvane_authenticated;
