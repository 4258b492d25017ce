-- Seeds a published structure with floor plans: the snapshot (its "version" and "projectId"
-- name the row) and the PNG images its plans name, given hex-encoded. Test clusters only; set-up
-- runs it as the superuser.
CREATE FUNCTION public.korvane_test_publish_floor_plans(p_owner uuid, p_snapshot jsonb,
        p_images text[] DEFAULT '{}') RETURNS void
    LANGUAGE plpgsql
    AS $$
DECLARE
    v_project text := p_snapshot ->> 'projectId';
    v_image text;
BEGIN
    INSERT INTO public.korvane_structure_snapshots (user_id, project_id, version, snapshot)
    VALUES (p_owner, v_project, (p_snapshot ->> 'version')::bigint, p_snapshot)
    ON CONFLICT (user_id, project_id)
        DO UPDATE SET version = EXCLUDED.version, snapshot = EXCLUDED.snapshot, updated_at = now();
    FOREACH v_image IN ARRAY p_images LOOP
        INSERT INTO public.korvane_structure_floor_plan_images (user_id, project_id, sha256, content)
        VALUES (p_owner, v_project, encode(sha256(decode(v_image, 'hex')), 'hex'), decode(v_image, 'hex'))
        ON CONFLICT DO NOTHING;
    END LOOP;
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_test_publish_floor_plans(uuid, jsonb, text[]) FROM PUBLIC;
