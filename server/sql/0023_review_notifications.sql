-- Review notifications: the owner of a project learns of a new comment or a new missing
-- measurement that somebody else wrote on it, when the owner's switch for that kind is on at
-- that moment (switching off deletes nothing written before). Each account keeps its four
-- notification switches; the push switch is only stored here. A signed-in caller lists their
-- newest notifications first, marks 1 to 200 distinct ones read (22023 otherwise; rows of other
-- accounts are never touched), and reads and writes their switches.

CREATE TABLE public.korvane_review_notifications (
    id uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    recipient_id uuid NOT NULL REFERENCES auth.users ON DELETE CASCADE,
    kind text NOT NULL CHECK (kind IN ('missing_measurement', 'comment')),
    project_id text NOT NULL,
    capture_id text NOT NULL,
    actor_id uuid NOT NULL,
    actor_name text NOT NULL,
    created_at timestamptz NOT NULL DEFAULT now(),
    read_at timestamptz
);
CREATE INDEX korvane_review_notifications_recipient
    ON public.korvane_review_notifications (recipient_id, created_at DESC, id DESC);

CREATE TABLE public.korvane_review_notification_preferences (
    user_id uuid PRIMARY KEY REFERENCES auth.users ON DELETE CASCADE,
    in_app_enabled boolean NOT NULL DEFAULT true,
    push_enabled boolean NOT NULL DEFAULT false,
    missing_measurements_enabled boolean NOT NULL DEFAULT true,
    comments_enabled boolean NOT NULL DEFAULT true,
    updated_at timestamptz NOT NULL DEFAULT now()
);

-- Read and written by the procedures and the triggers only.
ALTER TABLE public.korvane_review_notifications ENABLE ROW LEVEL SECURITY;
ALTER TABLE public.korvane_review_notification_preferences ENABLE ROW LEVEL SECURITY;

-- The switches of a user as the procedures answer them; the defaults until the user wrote any.
CREATE FUNCTION public.korvane_review_notification_preferences_json(p_user uuid) RETURNS jsonb
    LANGUAGE sql STABLE
    SET search_path = pg_catalog, public
    AS $$
        SELECT jsonb_build_object('in_app_enabled', coalesce(p.in_app_enabled, true),
                   'push_enabled', coalesce(p.push_enabled, false),
                   'missing_measurements_enabled', coalesce(p.missing_measurements_enabled, true),
                   'comments_enabled', coalesce(p.comments_enabled, true))
          FROM (SELECT 1) AS one
          LEFT JOIN public.korvane_review_notification_preferences p ON p.user_id = p_user
    $$;

-- Notifies the owner of a new row written by somebody else, when the owner's switch for the
-- row's kind is on now.
CREATE FUNCTION public.korvane_review_notify_owner() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_kind text := CASE TG_TABLE_NAME WHEN 'korvane_review_comments' THEN 'comment'
                                      ELSE 'missing_measurement' END;
    v_enabled boolean;
BEGIN
    IF NEW.author_id = NEW.owner_id THEN
        RETURN NULL;
    END IF;
    SELECT CASE v_kind WHEN 'comment' THEN p.comments_enabled
                       ELSE p.missing_measurements_enabled END
      INTO v_enabled
      FROM public.korvane_review_notification_preferences p
     WHERE p.user_id = NEW.owner_id;
    IF coalesce(v_enabled, true) THEN
        INSERT INTO public.korvane_review_notifications
            (recipient_id, kind, project_id, capture_id, actor_id, actor_name)
        VALUES (NEW.owner_id, v_kind, NEW.project_id, NEW.capture_id, NEW.author_id,
            NEW.author_name);
    END IF;
    RETURN NULL;
END
$$;

CREATE TRIGGER korvane_review_comments_notify
    AFTER INSERT ON public.korvane_review_comments
    FOR EACH ROW EXECUTE FUNCTION public.korvane_review_notify_owner();
CREATE TRIGGER korvane_review_requests_notify
    AFTER INSERT ON public.korvane_review_requests
    FOR EACH ROW EXECUTE FUNCTION public.korvane_review_notify_owner();

-- The caller's newest notifications first, at most `p_limit` (1 to 100).
CREATE FUNCTION public.korvane_review_notifications_list(p_limit integer) RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_require_user();
BEGIN
    IF p_limit IS NULL OR p_limit NOT BETWEEN 1 AND 100 THEN
        RAISE EXCEPTION 'Invalid notification limit' USING ERRCODE = '22023';
    END IF;
    RETURN (SELECT coalesce(jsonb_agg(jsonb_build_object('id', n.id::text, 'kind', n.kind,
                       'project_id', n.project_id, 'capture_id', n.capture_id,
                       'actor_name', n.actor_name,
                       'created_at', public.korvane_review_time(n.created_at),
                       'read_at', CASE WHEN n.read_at IS NULL THEN NULL
                                       ELSE public.korvane_review_time(n.read_at) END)
                       ORDER BY n.created_at DESC, n.id DESC), '[]'::jsonb)
              FROM (SELECT * FROM public.korvane_review_notifications
                     WHERE recipient_id = v_user
                     ORDER BY created_at DESC, id DESC LIMIT p_limit) AS n);
END
$$;

-- Marks 1 to 200 distinct notifications of the caller read; those already read keep their time.
CREATE FUNCTION public.korvane_review_notifications_ack(p_ids jsonb) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_require_user();
    v_count integer;
BEGIN
    IF jsonb_typeof(p_ids) IS DISTINCT FROM 'array'
       OR jsonb_array_length(p_ids) NOT BETWEEN 1 AND 200
       OR EXISTS (SELECT 1 FROM jsonb_array_elements(p_ids) AS i(id)
                  WHERE jsonb_typeof(i.id) <> 'string'
                     OR NOT public.korvane_review_is_uuid(i.id #>> '{}'))
       OR (SELECT count(DISTINCT lower(i.id #>> '{}')) FROM jsonb_array_elements(p_ids) AS i(id))
          <> jsonb_array_length(p_ids) THEN
        RAISE EXCEPTION 'Invalid notification ids' USING ERRCODE = '22023';
    END IF;
    UPDATE public.korvane_review_notifications
       SET read_at = now()
     WHERE recipient_id = v_user AND read_at IS NULL
       AND id IN (SELECT (i.id #>> '{}')::uuid FROM jsonb_array_elements(p_ids) AS i(id));
    GET DIAGNOSTICS v_count = ROW_COUNT;
    RETURN jsonb_build_object('acknowledged', v_count);
END
$$;

CREATE FUNCTION public.korvane_review_notification_preferences_get() RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
BEGIN
    RETURN public.korvane_review_notification_preferences_json(public.korvane_require_user());
END
$$;

CREATE FUNCTION public.korvane_review_notification_preferences_set(p_in_app_enabled boolean,
        p_push_enabled boolean, p_missing_measurements_enabled boolean,
        p_comments_enabled boolean) RETURNS jsonb
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_require_user();
BEGIN
    IF p_in_app_enabled IS NULL OR p_push_enabled IS NULL
       OR p_missing_measurements_enabled IS NULL OR p_comments_enabled IS NULL THEN
        RAISE EXCEPTION 'Invalid notification switches' USING ERRCODE = '22023';
    END IF;
    INSERT INTO public.korvane_review_notification_preferences AS p
        (user_id, in_app_enabled, push_enabled, missing_measurements_enabled, comments_enabled)
    VALUES (v_user, p_in_app_enabled, p_push_enabled, p_missing_measurements_enabled,
        p_comments_enabled)
    ON CONFLICT (user_id) DO UPDATE
       SET in_app_enabled = EXCLUDED.in_app_enabled, push_enabled = EXCLUDED.push_enabled,
           missing_measurements_enabled = EXCLUDED.missing_measurements_enabled,
           comments_enabled = EXCLUDED.comments_enabled, updated_at = now();
    RETURN public.korvane_review_notification_preferences_json(v_user);
END
$$;

-- Rights: the procedures, the trigger and their helper run as korvane_definer; only the four
-- procedures are offered to signed-in callers.
GRANT SELECT, INSERT, UPDATE ON public.korvane_review_notifications,
    public.korvane_review_notification_preferences TO korvane_definer;

DO $$
DECLARE
    v_function regprocedure;
BEGIN
    FOR v_function IN
        SELECT p.oid::regprocedure FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
         WHERE n.nspname = 'public'
           AND (p.proname LIKE 'korvane\_review\_notif%' OR p.proname = 'korvane_review_notify_owner')
    LOOP
        EXECUTE format('ALTER FUNCTION %s OWNER TO korvane_definer', v_function);
        EXECUTE format('REVOKE EXECUTE ON FUNCTION %s FROM PUBLIC, korvane_helpers', v_function);
    END LOOP;
END
$$;
GRANT EXECUTE ON FUNCTION
    public.korvane_review_notifications_list(integer),
    public.korvane_review_notifications_ack(jsonb),
    public.korvane_review_notification_preferences_get(),
    public.korvane_review_notification_preferences_set(boolean, boolean, boolean, boolean)
    TO korvane_authenticated;
