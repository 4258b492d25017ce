-- Administrators and the realtime join rule.
CREATE TABLE public.korvane_admins (
    user_id uuid PRIMARY KEY REFERENCES auth.users ON DELETE CASCADE,
    created_at timestamptz NOT NULL DEFAULT now()
);
ALTER TABLE public.korvane_admins ENABLE ROW LEVEL SECURITY;

-- Reads the admin list across owners, so it runs as its owner with a fixed search path.
CREATE FUNCTION public.korvane_viewer_admin_status() RETURNS jsonb
    LANGUAGE plpgsql STABLE SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_user uuid := public.korvane_auth_uid();
BEGIN
    IF v_user IS NULL THEN
        RAISE EXCEPTION 'Sign-in required' USING ERRCODE = '42501';
    END IF;
    RETURN jsonb_build_object('is_admin', EXISTS (SELECT 1 FROM public.korvane_admins WHERE user_id = v_user));
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_viewer_admin_status() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.korvane_viewer_admin_status() TO korvane_authenticated;

-- A signed-in user may follow the change hints of their own library.
CREATE FUNCTION public.korvane_realtime_can_join(p_channel text) RETURNS boolean
    LANGUAGE sql STABLE
    AS $$
        SELECT public.korvane_auth_uid() IS NOT NULL
           AND p_channel = 'korvane-sync:' || public.korvane_auth_uid()::text
    $$;
REVOKE EXECUTE ON FUNCTION public.korvane_realtime_can_join(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.korvane_realtime_can_join(text) TO korvane_authenticated;
