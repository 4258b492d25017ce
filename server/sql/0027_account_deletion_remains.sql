-- What a deleted account leaves: deleting an account waits for its uploads, and takes the
-- notifications it caused.

-- A deletion step takes the owner's upload lock (the one every upload of the owner takes before
-- it reads or writes a row) before it looks for the account's objects: an upload that began
-- first has committed its row, which this step then sees and removes; one that begins later
-- waits until the account is gone and then finds its session ended. No object of a deleted
-- account is left behind under nobody's name.
CREATE OR REPLACE FUNCTION public.korvane_account_admin_delete_step(p_user uuid) RETURNS boolean
    LANGUAGE plpgsql
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_batch integer := (SELECT delete_object_batch FROM public.korvane_account_admin_settings);
BEGIN
    PERFORM pg_advisory_xact_lock(hashtextextended('korvane-quota:' || p_user::text, 0));
    WITH removed AS (
        DELETE FROM storage.objects o
         WHERE (o.bucket_id, o.name) IN (SELECT bucket_id, name FROM storage.objects
                                          WHERE split_part(name, '/', 1) = p_user::text
                                          ORDER BY bucket_id, name LIMIT v_batch)
        RETURNING o.file)
    INSERT INTO storage.released_files (file) SELECT file FROM removed ON CONFLICT DO NOTHING;
    IF EXISTS (SELECT 1 FROM storage.objects WHERE split_part(name, '/', 1) = p_user::text) THEN
        RETURN false;
    END IF;
    DELETE FROM public.korvane_teams t
     WHERE t.id IN (SELECT team_id FROM public.korvane_team_members
                     WHERE user_id = p_user AND role = 'owner');
    DELETE FROM auth.users WHERE id = p_user;
    RETURN true;
END
$$;
ALTER FUNCTION public.korvane_account_admin_delete_step(uuid) OWNER TO korvane_administration;
REVOKE EXECUTE ON FUNCTION public.korvane_account_admin_delete_step(uuid) FROM PUBLIC;

-- The notifications an account caused go with it, as its comments and requests do: nobody
-- keeps its name or id in their list. Those of accounts deleted before go now.
DELETE FROM public.korvane_review_notifications n
 WHERE NOT EXISTS (SELECT 1 FROM auth.users u WHERE u.id = n.actor_id);
ALTER TABLE public.korvane_review_notifications
    ADD CONSTRAINT korvane_review_notifications_actor_fkey
    FOREIGN KEY (actor_id) REFERENCES auth.users ON DELETE CASCADE;
CREATE INDEX korvane_review_notifications_actor ON public.korvane_review_notifications (actor_id);
