-- The capture pins of an owner's project revision, registered for review: a review row is
-- only ever written against a pin (capture id, photo SHA-256, layer). A photo move registers
-- both projects' pins and reads their reviews first, and moves no photo that carries review
-- history. The review rows themselves are the review service's to add; until it does, every
-- review reads without requests or comments.

CREATE TABLE public.korvane_review_registrations (
    owner_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
    project_id text NOT NULL,
    revision_key text NOT NULL,
    registered_at timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (owner_id, project_id, revision_key)
);

-- The pins of one revision are fixed once registered: a later registration adds missing
-- captures and never changes a pin.
CREATE TABLE public.korvane_review_contexts (
    owner_id uuid NOT NULL,
    project_id text NOT NULL,
    revision_key text NOT NULL,
    capture_id text NOT NULL,
    source_sha256 text NOT NULL,
    layer_ids text[] NOT NULL,
    PRIMARY KEY (owner_id, project_id, revision_key, capture_id),
    FOREIGN KEY (owner_id, project_id, revision_key)
        REFERENCES public.korvane_review_registrations ON DELETE CASCADE
);
-- Read and written by the procedures only.
ALTER TABLE public.korvane_review_registrations ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.korvane_review_contexts ENABLE ROW LEVEL SECURITY;

-- The review of one revision as its owner sees it, in the form the client's snapshot reads:
-- one context row per capture and allowed layer, the review layer among them.
CREATE FUNCTION public.korvane_review_owner_snapshot(p_owner uuid, p_project_id text,
        p_revision_key text, p_capture_id text) RETURNS jsonb
    LANGUAGE sql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
    SELECT jsonb_build_object(
        'scope', jsonb_build_object('owner_id', p_owner::text, 'project_id', p_project_id,
            'revision_key', p_revision_key, 'team_id', NULL),
        'actor_id', p_owner::text,
        'can_resolve', true,
        'context_registered', EXISTS (SELECT 1 FROM public.korvane_review_registrations r
            WHERE r.owner_id = p_owner AND r.project_id = p_project_id AND r.revision_key = p_revision_key),
        'contexts', coalesce((SELECT jsonb_agg(jsonb_build_object('capture_id', c.capture_id,
                    'source_sha256', c.source_sha256, 'layer_id', l.layer_id) ORDER BY c.capture_id, l.position)
                FROM public.korvane_review_contexts c
                CROSS JOIN LATERAL unnest(c.layer_ids) WITH ORDINALITY AS l(layer_id, position)
                WHERE c.owner_id = p_owner AND c.project_id = p_project_id AND c.revision_key = p_revision_key
                  AND (p_capture_id IS NULL OR c.capture_id = p_capture_id)), '[]'::jsonb),
        'requests', '[]'::jsonb,
        'comments', '[]'::jsonb)
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_review_owner_snapshot(uuid, text, text, text) FROM PUBLIC;

-- Registers the pins of one of the caller's own revisions and gives the revision's review.
CREATE FUNCTION public.korvane_review_register_context(p_project_id text, p_revision_key text,
        p_captures jsonb) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_require_user();
    v_capture jsonb;
    v_layers text[];
BEGIN
    IF p_project_id IS NULL OR p_project_id !~ '^[A-Za-z0-9._-]{1,100}$' OR p_project_id IN ('.', '..')
       OR p_revision_key IS NULL OR p_revision_key !~ '^[a-f0-9]{64}$'
       OR jsonb_typeof(p_captures) IS DISTINCT FROM 'array' OR jsonb_array_length(p_captures) > 5000 THEN
        RAISE EXCEPTION 'Invalid review context' USING ERRCODE = '22023';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM public.korvane_project_backups b WHERE b.user_id = v_user
                   AND b.project_id = p_project_id AND b.revision_key = p_revision_key) THEN
        RAISE EXCEPTION 'Not a revision of the caller' USING ERRCODE = '42501';
    END IF;
    FOR v_capture IN SELECT c FROM jsonb_array_elements(p_captures) AS c LOOP
        IF jsonb_typeof(v_capture) IS DISTINCT FROM 'object'
           OR jsonb_typeof(v_capture -> 'capture_id') IS DISTINCT FROM 'string'
           OR length(v_capture ->> 'capture_id') NOT BETWEEN 1 AND 160
           OR (v_capture ->> 'capture_id') ~ '[\x01-\x1f\x7f]'
           OR (v_capture ->> 'source_sha256') IS NULL OR (v_capture ->> 'source_sha256') !~ '^[a-f0-9]{64}$'
           OR jsonb_typeof(v_capture -> 'layer_ids') IS DISTINCT FROM 'array'
           OR jsonb_array_length(v_capture -> 'layer_ids') > 33
           OR EXISTS (SELECT 1 FROM jsonb_array_elements(v_capture -> 'layer_ids') AS l(id)
                      WHERE jsonb_typeof(l.id) <> 'string' OR length(l.id #>> '{}') NOT BETWEEN 1 AND 80
                         OR (l.id #>> '{}') ~ '[\x01-\x1f\x7f]') THEN
            RAISE EXCEPTION 'Invalid review context' USING ERRCODE = '22023';
        END IF;
    END LOOP;
    INSERT INTO public.korvane_review_registrations (owner_id, project_id, revision_key)
        VALUES (v_user, p_project_id, p_revision_key) ON CONFLICT DO NOTHING;
    FOR v_capture IN SELECT c FROM jsonb_array_elements(p_captures) AS c LOOP
        SELECT array_agg(DISTINCT l.id) INTO v_layers
            FROM (SELECT jsonb_array_elements_text(v_capture -> 'layer_ids') AS id
                  UNION SELECT 'korvane-review-missing') AS l;
        INSERT INTO public.korvane_review_contexts (owner_id, project_id, revision_key, capture_id,
                source_sha256, layer_ids)
            VALUES (v_user, p_project_id, p_revision_key, v_capture ->> 'capture_id',
                v_capture ->> 'source_sha256', v_layers)
            ON CONFLICT DO NOTHING;
    END LOOP;
    RETURN public.korvane_review_owner_snapshot(v_user, p_project_id, p_revision_key, NULL);
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_review_register_context(text, text, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.korvane_review_register_context(text, text, jsonb) TO korvane_authenticated;

-- The review of a revision for its owner; team scopes are the team review's, not served here.
CREATE FUNCTION public.korvane_review_load(p_owner_id text, p_project_id text, p_revision_key text,
        p_team_id text, p_capture_id text) RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_require_user();
BEGIN
    IF p_owner_id IS DISTINCT FROM v_user::text OR p_team_id IS NOT NULL THEN
        RAISE EXCEPTION 'Only the owner reads this review' USING ERRCODE = '42501';
    END IF;
    IF p_project_id IS NULL OR p_project_id !~ '^[A-Za-z0-9._-]{1,100}$'
       OR p_revision_key IS NULL OR p_revision_key !~ '^[a-f0-9]{64}$'
       OR (p_capture_id IS NOT NULL AND length(p_capture_id) NOT BETWEEN 1 AND 160) THEN
        RAISE EXCEPTION 'Invalid review scope' USING ERRCODE = '22023';
    END IF;
    RETURN public.korvane_review_owner_snapshot(v_user, p_project_id, p_revision_key, p_capture_id);
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_review_load(text, text, text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.korvane_review_load(text, text, text, text, text) TO korvane_authenticated;
