-- The images of the floor plans a published structure carries (each plan of the snapshot's
-- "floorPlans", or its room overlay's background, names its PNG by SHA-256), and the two
-- reads the viewer's floor-plan import makes: whether a plan is still the one of a generation,
-- and the image of a plan of the current generation. Who reads them is decided as for the
-- structure itself (korvane_team_read_scope): the owner, and a member with an active grant.

CREATE TABLE public.korvane_structure_floor_plan_images (
    user_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
    project_id text NOT NULL CHECK (project_id ~ '^[A-Za-z0-9._-]{1,100}$'),
    sha256 text NOT NULL CHECK (sha256 ~ '^[a-f0-9]{64}$'),
    content bytea NOT NULL CHECK (length(content) BETWEEN 67 AND 20971520),
    created_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (user_id, project_id, sha256),
    -- A PNG whose name is its digest.
    CHECK (substring(content FROM 1 FOR 8) = '\x89504e470d0a1a0a'::bytea),
    CHECK (encode(sha256(content), 'hex') = sha256)
);
ALTER TABLE public.korvane_structure_floor_plan_images ENABLE ROW LEVEL SECURITY;
CREATE POLICY korvane_structure_floor_plan_images_owner
    ON public.korvane_structure_floor_plan_images
    FOR SELECT USING (user_id = public.korvane_auth_uid());
GRANT SELECT ON public.korvane_structure_floor_plan_images TO korvane_authenticated;

-- The plan of a floor in the current generation of the structure, when it is the sibling
-- project's plan with that SHA-256: {"generation", "plan"}; the plan is null when there is
-- none such. A structure at another generation answers with its own generation, so the
-- caller sees that its plan is no longer current.
CREATE FUNCTION public.korvane_structure_floor_plan_ref(p_owner_id uuid, p_project_id text,
        p_generation bigint, p_floor_id text, p_sha256 text, p_company_id text,
        p_source_project_id text, p_team_id uuid DEFAULT NULL) RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_owner uuid := public.korvane_team_read_scope(p_owner_id, p_project_id, p_team_id);
    v_snapshot public.korvane_structure_snapshots;
    v_plan jsonb;
BEGIN
    IF p_generation IS NULL OR p_generation < 1 THEN
        RAISE EXCEPTION 'Invalid generation' USING ERRCODE = '22023';
    END IF;
    SELECT * INTO v_snapshot FROM public.korvane_structure_snapshots s
     WHERE s.user_id = v_owner AND s.project_id = p_project_id;
    IF NOT FOUND THEN
        RETURN NULL;
    END IF;
    SELECT plan INTO v_plan
      FROM jsonb_array_elements(coalesce(v_snapshot.snapshot -> 'floorPlans', '[]'::jsonb)) AS plan
     WHERE plan ->> 'floorId' = p_floor_id AND plan ->> 'sha256' = p_sha256
       AND plan ->> 'sourceCompanyId' = p_company_id
       AND plan ->> 'sourceProjectId' = p_source_project_id
     LIMIT 1;
    RETURN jsonb_build_object('generation', v_snapshot.version, 'plan', v_plan);
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_structure_floor_plan_ref(uuid, text, bigint, text, text, text, text, uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.korvane_structure_floor_plan_ref(uuid, text, bigint, text, text, text, text, uuid) TO korvane_authenticated;

-- The PNG of a plan of the current generation, hex-encoded for the gateway's function, which
-- answers it as bytes: the plan's own image, or with "artwork" "background" its room
-- overlay's background. A generation that is no longer current is refused with 409, a plan or
-- image that is not there with 404.
CREATE FUNCTION public.korvane_structure_floor_plan_asset(p_owner_id uuid, p_project_id text,
        p_generation bigint, p_floor_id text, p_sha256 text, p_artwork text, p_company_id text,
        p_source_project_id text, p_team_id uuid) RETURNS text
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_owner uuid := public.korvane_team_read_scope(p_owner_id, p_project_id, p_team_id);
    v_snapshot public.korvane_structure_snapshots;
    v_media jsonb;
    v_content bytea;
BEGIN
    IF p_generation IS NULL OR p_generation < 1 OR p_sha256 IS NULL
       OR p_sha256 !~ '^[a-f0-9]{64}$' OR (p_artwork IS NOT NULL AND p_artwork <> 'background') THEN
        RAISE EXCEPTION 'invalid_request' USING ERRCODE = 'PT400', DETAIL = 'invalid_value';
    END IF;
    SELECT * INTO v_snapshot FROM public.korvane_structure_snapshots s
     WHERE s.user_id = v_owner AND s.project_id = p_project_id;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'not_found' USING ERRCODE = 'PT404', DETAIL = 'structure_not_found';
    END IF;
    IF v_snapshot.version <> p_generation THEN
        RAISE EXCEPTION 'stale_generation' USING ERRCODE = 'PT409', DETAIL = 'generation_changed';
    END IF;
    SELECT CASE WHEN p_artwork = 'background' THEN plan -> 'roomOverlay' -> 'background' ELSE plan END
      INTO v_media
      FROM jsonb_array_elements(coalesce(v_snapshot.snapshot -> 'floorPlans', '[]'::jsonb)) AS plan
     WHERE plan ->> 'floorId' = p_floor_id AND plan ->> 'sourceCompanyId' = p_company_id
       AND plan ->> 'sourceProjectId' = p_source_project_id
       AND (p_artwork IS NULL) = (plan -> 'roomOverlay' IS NULL)
     LIMIT 1;
    IF v_media IS NULL OR v_media ->> 'sha256' IS DISTINCT FROM p_sha256 THEN
        RAISE EXCEPTION 'not_found' USING ERRCODE = 'PT404', DETAIL = 'floor_plan_not_found';
    END IF;
    SELECT i.content INTO v_content FROM public.korvane_structure_floor_plan_images i
     WHERE i.user_id = v_owner AND i.project_id = p_project_id AND i.sha256 = p_sha256;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'not_found' USING ERRCODE = 'PT404', DETAIL = 'floor_plan_image_missing';
    END IF;
    RETURN encode(v_content, 'hex');
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_structure_floor_plan_asset(uuid, text, bigint, text, text, text, text, text, uuid) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.korvane_structure_floor_plan_asset(uuid, text, bigint, text, text, text, text, text, uuid) TO korvane_helpers;

GRANT SELECT ON public.korvane_structure_snapshots, public.korvane_structure_floor_plan_images
    TO korvane_definer;
ALTER FUNCTION public.korvane_structure_floor_plan_ref(uuid, text, bigint, text, text, text, text, uuid) OWNER TO korvane_definer;
ALTER FUNCTION public.korvane_structure_floor_plan_asset(uuid, text, bigint, text, text, text, text, text, uuid) OWNER TO korvane_definer;
