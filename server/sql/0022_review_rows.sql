-- Reviews: comments and missing-measurement requests on the registered capture pins of an
-- owner's revisions, written by the owner and by team members whose access has not ended.
--
-- Who acts: the owner without a team, or an active member of the named team who holds an
-- active grant to the project (never the owner through a team); anybody else gets 42501. A row
-- keeps the scope it was written under; a load shows the project's rows of any revision whose
-- capture, photo and layer fit the loaded revision's pins. Only the author changes a comment or
-- a request, and only the owner resolves a request. Every change names the version it read
-- (40001 when another change came first), raises it by one and never moves `updated_at`
-- back; a state that does not allow the change gives PT409, invalid input 22023, and more
-- than 10,000 rows of a kind in one project P0001. A write answers the scope, the actor, the
-- touched capture's pin and exactly the written row.

CREATE TABLE public.korvane_review_comments (
    id uuid PRIMARY KEY,
    owner_id uuid NOT NULL,
    project_id text NOT NULL,
    revision_key text NOT NULL,
    team_id uuid,
    capture_id text NOT NULL,
    source_sha256 text NOT NULL,
    layer_id text NOT NULL,
    body text NOT NULL,
    presentation jsonb,
    author_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
    author_name text NOT NULL,
    created_at timestamptz NOT NULL,
    updated_at timestamptz NOT NULL,
    version bigint NOT NULL DEFAULT 1 CHECK (version >= 1),
    status text NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'withdrawn')),
    CHECK (updated_at >= created_at),
    FOREIGN KEY (owner_id, project_id, revision_key, capture_id)
        REFERENCES public.korvane_review_contexts ON DELETE CASCADE
);
CREATE INDEX korvane_review_comments_project
    ON public.korvane_review_comments (owner_id, project_id, capture_id);

CREATE TABLE public.korvane_review_requests (
    id uuid PRIMARY KEY,
    owner_id uuid NOT NULL,
    project_id text NOT NULL,
    revision_key text NOT NULL,
    team_id uuid,
    capture_id text NOT NULL,
    source_sha256 text NOT NULL,
    layer_id text NOT NULL CHECK (layer_id = 'korvane-review-missing'),
    geometry jsonb NOT NULL,
    note text NOT NULL,
    resolution text NOT NULL DEFAULT '',
    author_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
    author_name text NOT NULL,
    created_at timestamptz NOT NULL,
    updated_at timestamptz NOT NULL,
    version bigint NOT NULL DEFAULT 1 CHECK (version >= 1),
    status text NOT NULL DEFAULT 'open'
        CHECK (status IN ('open', 'adopted', 'resolved', 'withdrawn')),
    CHECK (updated_at >= created_at),
    CHECK (status <> 'open' OR resolution = ''),
    FOREIGN KEY (owner_id, project_id, revision_key, capture_id)
        REFERENCES public.korvane_review_contexts ON DELETE CASCADE
);
CREATE INDEX korvane_review_requests_project
    ON public.korvane_review_requests (owner_id, project_id, capture_id);

-- Read and written by the procedures only.
ALTER TABLE public.korvane_review_comments ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.korvane_review_requests ENABLE ROW LEVEL SECURITY;

-- ---------------------------------------------------------------------------------------------
-- Checks and wire forms.

CREATE FUNCTION public.korvane_review_invalid(p_what text) RETURNS void
    LANGUAGE plpgsql
    AS $$
BEGIN
    RAISE EXCEPTION 'Invalid review %', p_what USING ERRCODE = '22023';
END
$$;

CREATE FUNCTION public.korvane_review_is_uuid(p_value text) RETURNS boolean
    LANGUAGE sql IMMUTABLE
    AS $$ SELECT p_value IS NOT NULL
                 AND p_value ~ '^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$' $$;

-- A capture or layer id as the client's token rule reads it.
CREATE FUNCTION public.korvane_review_is_token(p_value text, p_max integer) RETURNS boolean
    LANGUAGE sql IMMUTABLE
    AS $$ SELECT p_value IS NOT NULL AND length(p_value) BETWEEN 1 AND p_max
                 AND p_value ~ '^[A-Za-z0-9._:-]+$' AND p_value NOT IN ('.', '..') $$;

-- A body, note or resolution: at most `p_max` characters, no control character but tab, line
-- feed and carriage return, and not blank unless allowed.
CREATE FUNCTION public.korvane_review_is_text(p_value text, p_max integer, p_allow_empty boolean)
        RETURNS boolean
    LANGUAGE sql IMMUTABLE
    AS $$ SELECT p_value IS NOT NULL AND length(p_value) <= p_max
                 AND p_value !~ '[\x01-\x08\x0b\x0c\x0e-\x1f\x7f]'
                 AND (p_allow_empty OR btrim(p_value, E' \t\n\r') <> '') $$;

-- A point's coordinate: a JSON number from 0 to 1.
CREATE FUNCTION public.korvane_review_is_coordinate(p_value jsonb) RETURNS boolean
    LANGUAGE sql IMMUTABLE
    AS $$ SELECT jsonb_typeof(p_value) = 'number' AND (p_value #>> '{}')::numeric BETWEEN 0 AND 1 $$;

CREATE FUNCTION public.korvane_review_point(p_value jsonb) RETURNS jsonb
    LANGUAGE plpgsql IMMUTABLE
    AS $$
BEGIN
    IF jsonb_typeof(p_value) IS DISTINCT FROM 'object'
       OR NOT coalesce(public.korvane_review_is_coordinate(p_value -> 'x'), false)
       OR NOT coalesce(public.korvane_review_is_coordinate(p_value -> 'y'), false) THEN
        PERFORM public.korvane_review_invalid('point');
    END IF;
    RETURN jsonb_build_object('x', p_value -> 'x', 'y', p_value -> 'y');
END
$$;

-- A request's line: two different points.
CREATE FUNCTION public.korvane_review_geometry(p_value jsonb) RETURNS jsonb
    LANGUAGE plpgsql IMMUTABLE
    AS $$
DECLARE
    v_start jsonb;
    v_end jsonb;
BEGIN
    IF jsonb_typeof(p_value) IS DISTINCT FROM 'object' THEN
        PERFORM public.korvane_review_invalid('geometry');
    END IF;
    v_start := public.korvane_review_point(p_value -> 'start');
    v_end := public.korvane_review_point(p_value -> 'end');
    IF v_start = v_end THEN
        PERFORM public.korvane_review_invalid('geometry');
    END IF;
    RETURN jsonb_build_object('start', v_start, 'end', v_end);
END
$$;

-- How an image comment is drawn: anchor, label, a font size of 10 to 36 and an ARGB colour.
CREATE FUNCTION public.korvane_review_presentation(p_value jsonb) RETURNS jsonb
    LANGUAGE plpgsql IMMUTABLE
    AS $$
BEGIN
    IF p_value IS NULL OR jsonb_typeof(p_value) = 'null' THEN
        RETURN NULL;
    END IF;
    IF jsonb_typeof(p_value) IS DISTINCT FROM 'object'
       OR jsonb_typeof(p_value -> 'font_size') IS DISTINCT FROM 'number'
       OR (p_value ->> 'font_size')::numeric NOT BETWEEN 10 AND 36
       OR jsonb_typeof(p_value -> 'color') IS DISTINCT FROM 'number'
       OR (p_value ->> 'color') !~ '^[0-9]{1,10}$'
       OR (p_value ->> 'color')::bigint > 4294967295 THEN
        PERFORM public.korvane_review_invalid('presentation');
    END IF;
    RETURN jsonb_build_object('anchor', public.korvane_review_point(p_value -> 'anchor'),
        'label', public.korvane_review_point(p_value -> 'label'),
        'font_size', p_value -> 'font_size', 'color', p_value -> 'color');
END
$$;

CREATE FUNCTION public.korvane_review_time(p_time timestamptz) RETURNS text
    LANGUAGE sql STABLE
    AS $$ SELECT to_char(p_time AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"') $$;

-- The name shown beside a row: the part of the author's e-mail before "@".
CREATE FUNCTION public.korvane_review_author_name(p_user uuid) RETURNS text
    LANGUAGE sql STABLE
    SET search_path = pg_catalog, public
    AS $$
        SELECT coalesce(nullif(btrim(left(regexp_replace(split_part(u.email, '@', 1),
                    '[\x01-\x1f\x7f-\x9f]', '', 'g'), 120)), ''), 'Uporabnik')
          FROM auth.users u WHERE u.id = p_user
    $$;

CREATE FUNCTION public.korvane_review_scope_json(p_owner uuid, p_project text, p_revision text,
        p_team uuid) RETURNS jsonb
    LANGUAGE sql IMMUTABLE
    AS $$ SELECT jsonb_build_object('owner_id', p_owner::text, 'project_id', p_project,
                     'revision_key', p_revision, 'team_id', p_team::text) $$;

CREATE FUNCTION public.korvane_review_comment_json(c public.korvane_review_comments) RETURNS jsonb
    LANGUAGE sql STABLE
    AS $$
        SELECT public.korvane_review_scope_json(c.owner_id, c.project_id, c.revision_key, c.team_id)
            || jsonb_build_object('id', c.id::text, 'capture_id', c.capture_id,
                   'source_sha256', c.source_sha256, 'layer_id', c.layer_id, 'body', c.body)
            || CASE WHEN c.presentation IS NULL THEN '{}'::jsonb
                    ELSE jsonb_build_object('presentation', c.presentation) END
            || jsonb_build_object('author_id', c.author_id::text, 'author_name', c.author_name,
                   'created_at', public.korvane_review_time(c.created_at),
                   'updated_at', public.korvane_review_time(c.updated_at),
                   'version', c.version, 'status', c.status)
    $$;

CREATE FUNCTION public.korvane_review_request_json(r public.korvane_review_requests) RETURNS jsonb
    LANGUAGE sql STABLE
    AS $$
        SELECT public.korvane_review_scope_json(r.owner_id, r.project_id, r.revision_key, r.team_id)
            || jsonb_build_object('id', r.id::text, 'capture_id', r.capture_id,
                   'source_sha256', r.source_sha256, 'layer_id', r.layer_id,
                   'geometry', r.geometry, 'note', r.note, 'resolution', r.resolution,
                   'author_id', r.author_id::text, 'author_name', r.author_name,
                   'created_at', public.korvane_review_time(r.created_at),
                   'updated_at', public.korvane_review_time(r.updated_at),
                   'version', r.version, 'status', r.status)
    $$;

-- The pins of a revision as the snapshot reads them: one row per capture and allowed layer;
-- only the given captures' when `p_captures` is not null.
CREATE FUNCTION public.korvane_review_contexts_json(p_owner uuid, p_project text,
        p_revision text, p_captures text[]) RETURNS jsonb
    LANGUAGE sql STABLE
    SET search_path = pg_catalog, public
    AS $$
        SELECT coalesce(jsonb_agg(jsonb_build_object('capture_id', c.capture_id,
                   'source_sha256', c.source_sha256, 'layer_id', l.layer_id)
                   ORDER BY c.capture_id, l.position), '[]'::jsonb)
          FROM public.korvane_review_contexts c
          CROSS JOIN LATERAL unnest(c.layer_ids) WITH ORDINALITY AS l(layer_id, position)
         WHERE c.owner_id = p_owner AND c.project_id = p_project AND c.revision_key = p_revision
           AND (p_captures IS NULL OR c.capture_id = ANY (p_captures))
    $$;

-- The acting user of a review scope, after the scope's own checks: the owner without a team,
-- or a member of that team whose own grant to the project has not ended.
CREATE FUNCTION public.korvane_review_actor(p_owner_id text, p_project_id text,
        p_revision_key text, p_team_id text) RETURNS uuid
    LANGUAGE plpgsql STABLE
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_require_user();
BEGIN
    IF NOT public.korvane_review_is_uuid(p_owner_id)
       OR (p_team_id IS NOT NULL AND NOT public.korvane_review_is_uuid(p_team_id))
       OR p_project_id IS NULL OR p_project_id !~ '^[A-Za-z0-9._-]{1,100}$'
       OR p_project_id IN ('.', '..')
       OR p_revision_key IS NULL OR p_revision_key !~ '^[a-f0-9]{64}$' THEN
        PERFORM public.korvane_review_invalid('scope');
    END IF;
    IF p_team_id IS NULL THEN
        IF p_owner_id::uuid = v_user THEN
            RETURN v_user;
        END IF;
    ELSIF p_owner_id::uuid <> v_user
          AND public.korvane_team_has_grant(v_user, p_team_id::uuid, p_owner_id::uuid, p_project_id) THEN
        RETURN v_user;
    END IF;
    RAISE EXCEPTION 'Review not accessible' USING ERRCODE = '42501';
END
$$;

-- The pin a write on `p_capture` of the scope's revision needs, with its photo and layer.
CREATE FUNCTION public.korvane_review_pin(p_owner uuid, p_project text, p_revision text,
        p_capture text, p_source_sha256 text, p_layer text) RETURNS void
    LANGUAGE plpgsql STABLE
    SET search_path = pg_catalog, public
    AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM public.korvane_review_contexts c
                    WHERE c.owner_id = p_owner AND c.project_id = p_project
                      AND c.revision_key = p_revision AND c.capture_id = p_capture
                      AND c.source_sha256 = p_source_sha256 AND p_layer = ANY (c.layer_ids)) THEN
        PERFORM public.korvane_review_invalid('capture pin');
    END IF;
END
$$;

-- The answer of a write: the scope, the actor, the touched capture's pin and the one row.
CREATE FUNCTION public.korvane_review_write_answer(p_actor uuid, p_owner uuid, p_project text,
        p_revision text, p_team uuid, p_capture text, p_requests jsonb, p_comments jsonb)
        RETURNS jsonb
    LANGUAGE sql STABLE
    SET search_path = pg_catalog, public
    AS $$
        SELECT jsonb_build_object(
            'scope', public.korvane_review_scope_json(p_owner, p_project, p_revision, p_team),
            'actor_id', p_actor::text,
            'can_resolve', p_actor = p_owner,
            'context_registered', true,
            'contexts', public.korvane_review_contexts_json(p_owner, p_project, p_revision,
                ARRAY[p_capture]),
            'requests', p_requests,
            'comments', p_comments)
    $$;

-- Serialises the adds of one project, so that its limit holds.
CREATE FUNCTION public.korvane_review_lock_project(p_owner uuid, p_project text) RETURNS void
    LANGUAGE sql
    AS $$ SELECT pg_advisory_xact_lock(hashtextextended('korvane_review:' || p_owner::text || '/' || p_project, 0)) $$;

-- ---------------------------------------------------------------------------------------------
-- Registration and load.

-- Registers the pins of one of the caller's own published revisions and answers the pins of
-- the captures sent, as stored: a pin, once registered, never changes.
CREATE OR REPLACE FUNCTION public.korvane_review_register_context(p_project_id text,
        p_revision_key text, p_captures jsonb) RETURNS jsonb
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
        PERFORM public.korvane_review_invalid('context');
    END IF;
    IF NOT EXISTS (SELECT 1 FROM public.korvane_project_backups b WHERE b.user_id = v_user
                   AND b.project_id = p_project_id AND b.revision_key = p_revision_key) THEN
        RAISE EXCEPTION 'Not a revision of the caller' USING ERRCODE = '42501';
    END IF;
    FOR v_capture IN SELECT c FROM jsonb_array_elements(p_captures) AS c LOOP
        IF jsonb_typeof(v_capture) IS DISTINCT FROM 'object'
           OR jsonb_typeof(v_capture -> 'capture_id') IS DISTINCT FROM 'string'
           OR NOT public.korvane_review_is_token(v_capture ->> 'capture_id', 160)
           OR (v_capture ->> 'source_sha256') IS NULL OR (v_capture ->> 'source_sha256') !~ '^[a-f0-9]{64}$'
           OR jsonb_typeof(v_capture -> 'layer_ids') IS DISTINCT FROM 'array'
           OR jsonb_array_length(v_capture -> 'layer_ids') > 33
           OR EXISTS (SELECT 1 FROM jsonb_array_elements(v_capture -> 'layer_ids') AS l(id)
                      WHERE jsonb_typeof(l.id) <> 'string'
                         OR NOT public.korvane_review_is_token(l.id #>> '{}', 80)) THEN
            PERFORM public.korvane_review_invalid('context');
        END IF;
    END LOOP;
    IF (SELECT count(DISTINCT c ->> 'capture_id') FROM jsonb_array_elements(p_captures) AS c)
       <> jsonb_array_length(p_captures) THEN
        PERFORM public.korvane_review_invalid('context');
    END IF;
    INSERT INTO public.korvane_review_registrations (owner_id, project_id, revision_key)
        VALUES (v_user, p_project_id, p_revision_key) ON CONFLICT DO NOTHING;
    FOR v_capture IN SELECT c FROM jsonb_array_elements(p_captures) AS c LOOP
        SELECT array_agg(l.id ORDER BY l.first) INTO v_layers
            FROM (SELECT e.id, min(e.position) AS first
                    FROM (SELECT x.id, x.position
                            FROM jsonb_array_elements_text(v_capture -> 'layer_ids')
                                 WITH ORDINALITY AS x(id, position)
                          UNION ALL SELECT 'korvane-review-missing', 1000) AS e
                   GROUP BY e.id) AS l;
        INSERT INTO public.korvane_review_contexts (owner_id, project_id, revision_key, capture_id,
                source_sha256, layer_ids)
            VALUES (v_user, p_project_id, p_revision_key, v_capture ->> 'capture_id',
                v_capture ->> 'source_sha256', v_layers)
            ON CONFLICT DO NOTHING;
    END LOOP;
    RETURN jsonb_build_object(
        'scope', public.korvane_review_scope_json(v_user, p_project_id, p_revision_key, NULL),
        'actor_id', v_user::text,
        'can_resolve', true,
        'context_registered', true,
        'contexts', public.korvane_review_contexts_json(v_user, p_project_id, p_revision_key,
            ARRAY(SELECT c ->> 'capture_id' FROM jsonb_array_elements(p_captures) AS c)),
        'requests', '[]'::jsonb,
        'comments', '[]'::jsonb);
END
$$;

-- The review of a revision for its owner or a member: an unregistered revision reads as not
-- registered and empty; else its pins (only `p_capture_id`'s when given) and the project's
-- rows of any revision that fit them.
CREATE OR REPLACE FUNCTION public.korvane_review_load(p_owner_id text, p_project_id text,
        p_revision_key text, p_team_id text, p_capture_id text) RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_review_actor(p_owner_id, p_project_id, p_revision_key, p_team_id);
    v_owner uuid := p_owner_id::uuid;
    v_team uuid := p_team_id::uuid;
    v_captures text[] := CASE WHEN p_capture_id IS NULL THEN NULL ELSE ARRAY[p_capture_id] END;
    v_registered boolean;
BEGIN
    IF p_capture_id IS NOT NULL AND NOT public.korvane_review_is_token(p_capture_id, 160) THEN
        PERFORM public.korvane_review_invalid('capture');
    END IF;
    v_registered := EXISTS (SELECT 1 FROM public.korvane_review_registrations r
        WHERE r.owner_id = v_owner AND r.project_id = p_project_id AND r.revision_key = p_revision_key);
    RETURN jsonb_build_object(
        'scope', public.korvane_review_scope_json(v_owner, p_project_id, p_revision_key, v_team),
        'actor_id', v_user::text,
        'can_resolve', v_user = v_owner,
        'context_registered', v_registered,
        'contexts', public.korvane_review_contexts_json(v_owner, p_project_id, p_revision_key, v_captures),
        'requests', coalesce((SELECT jsonb_agg(public.korvane_review_request_json(q)
                ORDER BY q.created_at, q.id)
            FROM public.korvane_review_requests q
            JOIN public.korvane_review_contexts c ON c.owner_id = q.owner_id
                 AND c.project_id = q.project_id AND c.revision_key = p_revision_key
                 AND c.capture_id = q.capture_id AND c.source_sha256 = q.source_sha256
                 AND q.layer_id = ANY (c.layer_ids)
            WHERE q.owner_id = v_owner AND q.project_id = p_project_id
              AND (v_captures IS NULL OR q.capture_id = ANY (v_captures))), '[]'::jsonb),
        'comments', coalesce((SELECT jsonb_agg(public.korvane_review_comment_json(m)
                ORDER BY m.created_at, m.id)
            FROM public.korvane_review_comments m
            JOIN public.korvane_review_contexts c ON c.owner_id = m.owner_id
                 AND c.project_id = m.project_id AND c.revision_key = p_revision_key
                 AND c.capture_id = m.capture_id AND c.source_sha256 = m.source_sha256
                 AND m.layer_id = ANY (c.layer_ids)
            WHERE m.owner_id = v_owner AND m.project_id = p_project_id
              AND (v_captures IS NULL OR m.capture_id = ANY (v_captures))), '[]'::jsonb));
END
$$;

-- ---------------------------------------------------------------------------------------------
-- Comments.

-- Adds a comment with the caller's id; the same id again with the same content answers the
-- stored comment, with other content 23505.
CREATE FUNCTION public.korvane_review_comment_add(p_owner_id text, p_project_id text,
        p_revision_key text, p_team_id text, p_comment_id text, p_capture_id text,
        p_layer_id text, p_source_sha256 text, p_body text, p_presentation jsonb) RETURNS jsonb
    LANGUAGE plpgsql
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_review_actor(p_owner_id, p_project_id, p_revision_key, p_team_id);
    v_owner uuid := p_owner_id::uuid;
    v_team uuid := p_team_id::uuid;
    v_presentation jsonb := public.korvane_review_presentation(p_presentation);
    v_row public.korvane_review_comments;
BEGIN
    IF NOT public.korvane_review_is_uuid(p_comment_id)
       OR NOT public.korvane_review_is_token(p_capture_id, 160)
       OR NOT public.korvane_review_is_token(p_layer_id, 80)
       OR p_source_sha256 IS NULL OR p_source_sha256 !~ '^[a-f0-9]{64}$'
       OR NOT public.korvane_review_is_text(p_body, 4000, false) THEN
        PERFORM public.korvane_review_invalid('comment');
    END IF;
    PERFORM public.korvane_review_pin(v_owner, p_project_id, p_revision_key, p_capture_id,
        p_source_sha256, p_layer_id);
    PERFORM public.korvane_review_lock_project(v_owner, p_project_id);
    SELECT * INTO v_row FROM public.korvane_review_comments WHERE id = p_comment_id::uuid FOR UPDATE;
    IF NOT FOUND THEN
        IF (SELECT count(*) FROM public.korvane_review_comments
             WHERE owner_id = v_owner AND project_id = p_project_id) >= 10000 THEN
            RAISE EXCEPTION 'Too many review comments' USING ERRCODE = 'P0001';
        END IF;
        INSERT INTO public.korvane_review_comments (id, owner_id, project_id, revision_key, team_id,
                capture_id, source_sha256, layer_id, body, presentation, author_id, author_name,
                created_at, updated_at)
            VALUES (p_comment_id::uuid, v_owner, p_project_id, p_revision_key, v_team, p_capture_id,
                p_source_sha256, p_layer_id, p_body, v_presentation, v_user,
                public.korvane_review_author_name(v_user), now(), now())
            RETURNING * INTO v_row;
    ELSIF v_row.owner_id IS DISTINCT FROM v_owner OR v_row.project_id IS DISTINCT FROM p_project_id
          OR v_row.revision_key IS DISTINCT FROM p_revision_key OR v_row.team_id IS DISTINCT FROM v_team
          OR v_row.capture_id IS DISTINCT FROM p_capture_id
          OR v_row.source_sha256 IS DISTINCT FROM p_source_sha256
          OR v_row.layer_id IS DISTINCT FROM p_layer_id OR v_row.body IS DISTINCT FROM p_body
          OR v_row.presentation IS DISTINCT FROM v_presentation
          OR v_row.author_id IS DISTINCT FROM v_user THEN
        RAISE EXCEPTION 'Another comment has this id' USING ERRCODE = '23505';
    END IF;
    RETURN public.korvane_review_write_answer(v_user, v_owner, p_project_id, p_revision_key, v_team,
        p_capture_id, '[]'::jsonb, jsonb_build_array(public.korvane_review_comment_json(v_row)));
END
$$;

CREATE FUNCTION public.korvane_review_add_comment(p_owner_id text, p_project_id text,
        p_revision_key text, p_team_id text, p_comment_id text, p_capture_id text,
        p_layer_id text, p_source_sha256 text, p_body text) RETURNS jsonb
    LANGUAGE sql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$ SELECT public.korvane_review_comment_add(p_owner_id, p_project_id, p_revision_key,
              p_team_id, p_comment_id, p_capture_id, p_layer_id, p_source_sha256, p_body, NULL) $$;

CREATE FUNCTION public.korvane_review_add_presented_comment(p_owner_id text, p_project_id text,
        p_revision_key text, p_team_id text, p_comment_id text, p_capture_id text,
        p_layer_id text, p_source_sha256 text, p_body text, p_presentation jsonb) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
BEGIN
    IF p_presentation IS NULL OR jsonb_typeof(p_presentation) = 'null' THEN
        PERFORM public.korvane_review_invalid('presentation');
    END IF;
    RETURN public.korvane_review_comment_add(p_owner_id, p_project_id, p_revision_key, p_team_id,
        p_comment_id, p_capture_id, p_layer_id, p_source_sha256, p_body, p_presentation);
END
$$;

-- The author's comment of the project, locked, active and at `p_expected_version`; with
-- `p_withdrawal`, a comment that this withdrawal already withdrew is answered as stored.
CREATE FUNCTION public.korvane_review_comment_locked(p_user uuid, p_owner uuid,
        p_project text, p_comment_id text, p_expected_version bigint, p_withdrawal boolean)
        RETURNS public.korvane_review_comments
    LANGUAGE plpgsql
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_row public.korvane_review_comments;
BEGIN
    IF NOT public.korvane_review_is_uuid(p_comment_id) OR p_expected_version IS NULL
       OR p_expected_version < 1 THEN
        PERFORM public.korvane_review_invalid('comment');
    END IF;
    SELECT * INTO v_row FROM public.korvane_review_comments
     WHERE id = p_comment_id::uuid AND owner_id = p_owner AND project_id = p_project FOR UPDATE;
    IF NOT FOUND THEN
        PERFORM public.korvane_review_invalid('comment');
    END IF;
    IF v_row.author_id <> p_user THEN
        RAISE EXCEPTION 'Only the author changes a comment' USING ERRCODE = '42501';
    END IF;
    IF p_withdrawal AND v_row.status = 'withdrawn' AND v_row.version = p_expected_version + 1 THEN
        RETURN v_row;
    END IF;
    IF v_row.status <> 'active' THEN
        RAISE EXCEPTION 'The comment is withdrawn' USING ERRCODE = 'PT409';
    END IF;
    IF v_row.version <> p_expected_version THEN
        RAISE EXCEPTION 'The comment changed meanwhile' USING ERRCODE = '40001';
    END IF;
    RETURN v_row;
END
$$;

CREATE FUNCTION public.korvane_review_update_comment(p_owner_id text, p_project_id text,
        p_revision_key text, p_team_id text, p_comment_id text, p_expected_version bigint,
        p_body text, p_presentation jsonb) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_review_actor(p_owner_id, p_project_id, p_revision_key, p_team_id);
    v_presentation jsonb := public.korvane_review_presentation(p_presentation);
    v_row public.korvane_review_comments;
BEGIN
    IF NOT public.korvane_review_is_text(p_body, 4000, false) THEN
        PERFORM public.korvane_review_invalid('comment');
    END IF;
    v_row := public.korvane_review_comment_locked(v_user, p_owner_id::uuid, p_project_id,
        p_comment_id, p_expected_version, false);
    PERFORM public.korvane_review_pin(v_row.owner_id, p_project_id, p_revision_key,
        v_row.capture_id, v_row.source_sha256, v_row.layer_id);
    UPDATE public.korvane_review_comments
       SET body = p_body, presentation = v_presentation, version = version + 1,
           updated_at = greatest(now(), updated_at)
     WHERE id = v_row.id RETURNING * INTO v_row;
    RETURN public.korvane_review_write_answer(v_user, v_row.owner_id, p_project_id,
        p_revision_key, p_team_id::uuid, v_row.capture_id, '[]'::jsonb,
        jsonb_build_array(public.korvane_review_comment_json(v_row)));
END
$$;

CREATE FUNCTION public.korvane_review_withdraw_comment(p_owner_id text, p_project_id text,
        p_revision_key text, p_team_id text, p_comment_id text, p_expected_version bigint)
        RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_review_actor(p_owner_id, p_project_id, p_revision_key, p_team_id);
    v_row public.korvane_review_comments;
BEGIN
    v_row := public.korvane_review_comment_locked(v_user, p_owner_id::uuid, p_project_id,
        p_comment_id, p_expected_version, true);
    PERFORM public.korvane_review_pin(v_row.owner_id, p_project_id, p_revision_key,
        v_row.capture_id, v_row.source_sha256, v_row.layer_id);
    IF v_row.status = 'active' THEN
        UPDATE public.korvane_review_comments
           SET status = 'withdrawn', version = version + 1, updated_at = greatest(now(), updated_at)
         WHERE id = v_row.id RETURNING * INTO v_row;
    END IF;
    RETURN public.korvane_review_write_answer(v_user, v_row.owner_id, p_project_id,
        p_revision_key, p_team_id::uuid, v_row.capture_id, '[]'::jsonb,
        jsonb_build_array(public.korvane_review_comment_json(v_row)));
END
$$;

-- ---------------------------------------------------------------------------------------------
-- Missing-measurement requests.

CREATE FUNCTION public.korvane_review_add_missing(p_owner_id text, p_project_id text,
        p_revision_key text, p_team_id text, p_request_id text, p_capture_id text,
        p_layer_id text, p_source_sha256 text, p_geometry jsonb, p_note text) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_review_actor(p_owner_id, p_project_id, p_revision_key, p_team_id);
    v_owner uuid := p_owner_id::uuid;
    v_team uuid := p_team_id::uuid;
    v_geometry jsonb := public.korvane_review_geometry(p_geometry);
    v_row public.korvane_review_requests;
BEGIN
    IF NOT public.korvane_review_is_uuid(p_request_id)
       OR NOT public.korvane_review_is_token(p_capture_id, 160)
       OR p_layer_id IS DISTINCT FROM 'korvane-review-missing'
       OR p_source_sha256 IS NULL OR p_source_sha256 !~ '^[a-f0-9]{64}$'
       OR NOT public.korvane_review_is_text(p_note, 2000, true) THEN
        PERFORM public.korvane_review_invalid('request');
    END IF;
    PERFORM public.korvane_review_pin(v_owner, p_project_id, p_revision_key, p_capture_id,
        p_source_sha256, p_layer_id);
    PERFORM public.korvane_review_lock_project(v_owner, p_project_id);
    SELECT * INTO v_row FROM public.korvane_review_requests WHERE id = p_request_id::uuid FOR UPDATE;
    IF NOT FOUND THEN
        IF (SELECT count(*) FROM public.korvane_review_requests
             WHERE owner_id = v_owner AND project_id = p_project_id) >= 10000 THEN
            RAISE EXCEPTION 'Too many review requests' USING ERRCODE = 'P0001';
        END IF;
        INSERT INTO public.korvane_review_requests (id, owner_id, project_id, revision_key, team_id,
                capture_id, source_sha256, layer_id, geometry, note, author_id, author_name,
                created_at, updated_at)
            VALUES (p_request_id::uuid, v_owner, p_project_id, p_revision_key, v_team, p_capture_id,
                p_source_sha256, p_layer_id, v_geometry, p_note, v_user,
                public.korvane_review_author_name(v_user), now(), now())
            RETURNING * INTO v_row;
    ELSIF v_row.owner_id IS DISTINCT FROM v_owner OR v_row.project_id IS DISTINCT FROM p_project_id
          OR v_row.revision_key IS DISTINCT FROM p_revision_key OR v_row.team_id IS DISTINCT FROM v_team
          OR v_row.capture_id IS DISTINCT FROM p_capture_id
          OR v_row.source_sha256 IS DISTINCT FROM p_source_sha256
          OR v_row.geometry IS DISTINCT FROM v_geometry OR v_row.note IS DISTINCT FROM p_note
          OR v_row.author_id IS DISTINCT FROM v_user THEN
        RAISE EXCEPTION 'Another request has this id' USING ERRCODE = '23505';
    END IF;
    RETURN public.korvane_review_write_answer(v_user, v_owner, p_project_id, p_revision_key, v_team,
        p_capture_id, jsonb_build_array(public.korvane_review_request_json(v_row)), '[]'::jsonb);
END
$$;

-- The project's request, locked, with its version checked after the rules of the change.
CREATE FUNCTION public.korvane_review_request_locked(p_owner uuid, p_project text,
        p_request_id text, p_expected_version bigint) RETURNS public.korvane_review_requests
    LANGUAGE plpgsql
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_row public.korvane_review_requests;
BEGIN
    IF NOT public.korvane_review_is_uuid(p_request_id) OR p_expected_version IS NULL
       OR p_expected_version < 1 THEN
        PERFORM public.korvane_review_invalid('request');
    END IF;
    SELECT * INTO v_row FROM public.korvane_review_requests
     WHERE id = p_request_id::uuid AND owner_id = p_owner AND project_id = p_project FOR UPDATE;
    IF NOT FOUND THEN
        PERFORM public.korvane_review_invalid('request');
    END IF;
    RETURN v_row;
END
$$;

CREATE FUNCTION public.korvane_review_require_version(p_version bigint, p_expected bigint)
        RETURNS void
    LANGUAGE plpgsql
    AS $$
BEGIN
    IF p_version <> p_expected THEN
        RAISE EXCEPTION 'The request changed meanwhile' USING ERRCODE = '40001';
    END IF;
END
$$;

-- Moves the line of the author's own open or adopted request.
CREATE FUNCTION public.korvane_review_update_missing_geometry(p_owner_id text, p_project_id text,
        p_revision_key text, p_team_id text, p_request_id text, p_expected_version bigint,
        p_geometry jsonb) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_review_actor(p_owner_id, p_project_id, p_revision_key, p_team_id);
    v_geometry jsonb := public.korvane_review_geometry(p_geometry);
    v_row public.korvane_review_requests := public.korvane_review_request_locked(p_owner_id::uuid,
        p_project_id, p_request_id, p_expected_version);
BEGIN
    IF v_row.author_id <> v_user OR v_row.status IN ('resolved', 'withdrawn') THEN
        RAISE EXCEPTION 'Only the author moves an open line' USING ERRCODE = '42501';
    END IF;
    PERFORM public.korvane_review_require_version(v_row.version, p_expected_version);
    PERFORM public.korvane_review_pin(v_row.owner_id, p_project_id, p_revision_key,
        v_row.capture_id, v_row.source_sha256, v_row.layer_id);
    UPDATE public.korvane_review_requests
       SET geometry = v_geometry, version = version + 1, updated_at = greatest(now(), updated_at)
     WHERE id = v_row.id RETURNING * INTO v_row;
    RETURN public.korvane_review_write_answer(v_user, v_row.owner_id, p_project_id,
        p_revision_key, p_team_id::uuid, v_row.capture_id,
        jsonb_build_array(public.korvane_review_request_json(v_row)), '[]'::jsonb);
END
$$;

-- "withdraw": the author's open request, its resolution unchanged; a repeat answers the
-- stored request. "resolve": the owner's, from open or adopted, with a resolution.
CREATE FUNCTION public.korvane_review_transition_missing(p_owner_id text, p_project_id text,
        p_revision_key text, p_team_id text, p_request_id text, p_expected_version bigint,
        p_action text, p_resolution text) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_review_actor(p_owner_id, p_project_id, p_revision_key, p_team_id);
    v_row public.korvane_review_requests;
    v_changed boolean := true;
BEGIN
    IF p_action IS NULL OR p_action NOT IN ('withdraw', 'resolve')
       OR NOT public.korvane_review_is_text(p_resolution, 2000, p_action = 'withdraw') THEN
        PERFORM public.korvane_review_invalid('transition');
    END IF;
    v_row := public.korvane_review_request_locked(p_owner_id::uuid, p_project_id, p_request_id,
        p_expected_version);
    IF p_action = 'withdraw' THEN
        IF v_row.author_id <> v_user THEN
            RAISE EXCEPTION 'Only the author withdraws a request' USING ERRCODE = '42501';
        END IF;
        IF v_row.resolution IS DISTINCT FROM p_resolution THEN
            PERFORM public.korvane_review_invalid('resolution');
        END IF;
        IF v_row.status = 'withdrawn' AND v_row.version = p_expected_version + 1 THEN
            v_changed := false;
        ELSIF v_row.status <> 'open' THEN
            RAISE EXCEPTION 'The request is no longer open' USING ERRCODE = 'PT409';
        END IF;
    ELSE
        IF v_user <> v_row.owner_id THEN
            RAISE EXCEPTION 'Only the owner resolves a request' USING ERRCODE = '42501';
        END IF;
        IF v_row.status NOT IN ('open', 'adopted') THEN
            RAISE EXCEPTION 'The request is no longer open' USING ERRCODE = 'PT409';
        END IF;
    END IF;
    IF v_changed THEN
        PERFORM public.korvane_review_require_version(v_row.version, p_expected_version);
    END IF;
    PERFORM public.korvane_review_pin(v_row.owner_id, p_project_id, p_revision_key,
        v_row.capture_id, v_row.source_sha256, v_row.layer_id);
    IF v_changed THEN
        UPDATE public.korvane_review_requests
           SET status = CASE p_action WHEN 'withdraw' THEN 'withdrawn' ELSE 'resolved' END,
               resolution = p_resolution, version = version + 1,
               updated_at = greatest(now(), updated_at)
         WHERE id = v_row.id RETURNING * INTO v_row;
    END IF;
    RETURN public.korvane_review_write_answer(v_user, v_row.owner_id, p_project_id,
        p_revision_key, p_team_id::uuid, v_row.capture_id,
        jsonb_build_array(public.korvane_review_request_json(v_row)), '[]'::jsonb);
END
$$;

-- ---------------------------------------------------------------------------------------------
-- Rights: every review procedure and helper runs as korvane_definer; only the API's procedures
-- are offered to signed-in callers.

-- The owner's pins now answer through the load and the registration themselves.
DROP FUNCTION public.korvane_review_owner_snapshot(uuid, text, text, text);

GRANT SELECT, INSERT ON public.korvane_review_registrations, public.korvane_review_contexts
    TO korvane_definer;
GRANT SELECT, INSERT, UPDATE ON public.korvane_review_comments, public.korvane_review_requests
    TO korvane_definer;
GRANT SELECT ON public.korvane_project_backups TO korvane_definer;
GRANT USAGE ON SCHEMA auth TO korvane_definer;
GRANT SELECT (id, email) ON auth.users TO korvane_definer;
GRANT EXECUTE ON FUNCTION public.korvane_require_user() TO korvane_definer;

DO $$
DECLARE
    v_function regprocedure;
BEGIN
    FOR v_function IN
        SELECT p.oid::regprocedure FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
         WHERE n.nspname = 'public' AND p.proname LIKE 'korvane\_review\_%'
    LOOP
        EXECUTE format('ALTER FUNCTION %s OWNER TO korvane_definer', v_function);
        EXECUTE format('REVOKE EXECUTE ON FUNCTION %s FROM PUBLIC, korvane_helpers', v_function);
    END LOOP;
END
$$;
GRANT EXECUTE ON FUNCTION
    public.korvane_review_register_context(text, text, jsonb),
    public.korvane_review_load(text, text, text, text, text),
    public.korvane_review_add_comment(text, text, text, text, text, text, text, text, text),
    public.korvane_review_add_presented_comment(text, text, text, text, text, text, text, text,
        text, jsonb),
    public.korvane_review_update_comment(text, text, text, text, text, bigint, text, jsonb),
    public.korvane_review_withdraw_comment(text, text, text, text, text, bigint),
    public.korvane_review_add_missing(text, text, text, text, text, text, text, text, jsonb, text),
    public.korvane_review_update_missing_geometry(text, text, text, text, text, bigint, jsonb),
    public.korvane_review_transition_missing(text, text, text, text, text, bigint, text, text)
    TO korvane_authenticated;
