-- An account's deletion goes through its synced rows; a blocked account's refresh says so.

-- Deleting an account removes its synced rows in the same cascade; their change hints name an
-- owner that is gone, so they raise no generation for it (the row would name nobody).
CREATE OR REPLACE FUNCTION public.korvane_sync_touch(p_user uuid) RETURNS void
    LANGUAGE sql SECURITY DEFINER
    SET search_path = pg_catalog, public
    AS $$
        INSERT INTO public.korvane_sync_generations AS g (user_id, generation)
            SELECT p_user, 1 WHERE EXISTS (SELECT 1 FROM auth.users WHERE id = p_user)
            ON CONFLICT (user_id) DO UPDATE SET generation = g.generation + 1;
        SELECT pg_notify('korvane_realtime',
            jsonb_build_object('channel', 'korvane-sync:' || p_user::text, 'event', 'changed')::text);
    $$;
