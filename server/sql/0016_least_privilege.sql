-- Least privilege. The gateway logs in as korvane_gateway, a role without superuser that may
-- only act as the API's two roles and use the tables of the services it runs itself (sign-in,
-- storage). The API's procedures run with the caller's rights under row security; only those
-- that must read across owners (administrators, teams, the change hints) run as
-- korvane_definer, a role without superuser that reads past row security but holds nothing
-- beyond the tables granted to it here. The helpers those procedures call are granted to
-- korvane_helpers, which signed-in callers inherit but the API does not offer as calls.
-- pgcrypto moves to a schema the API cannot reach.

DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'korvane_gateway') THEN
        CREATE ROLE korvane_gateway LOGIN NOINHERIT;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'korvane_definer') THEN
        CREATE ROLE korvane_definer NOLOGIN NOINHERIT BYPASSRLS;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'korvane_helpers') THEN
        CREATE ROLE korvane_helpers NOLOGIN NOINHERIT;
    END IF;
END
$$;
-- Roles belong to the cluster: their attributes are set again by every database's migration.
ALTER ROLE korvane_gateway NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION NOBYPASSRLS NOINHERIT;
ALTER ROLE korvane_definer NOLOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE NOREPLICATION BYPASSRLS;
ALTER ROLE korvane_authenticated INHERIT;
GRANT korvane_anon, korvane_authenticated TO korvane_gateway;
GRANT korvane_helpers TO korvane_authenticated;

-- pgcrypto's functions (crypt, gen_salt, its own gen_random_uuid…) were executable by anyone
-- from the public schema; now only the sign-in service reaches them.
CREATE SCHEMA korvane_crypto;
REVOKE ALL ON SCHEMA korvane_crypto FROM PUBLIC;
GRANT USAGE ON SCHEMA korvane_crypto TO korvane_gateway;
ALTER EXTENSION pgcrypto SET SCHEMA korvane_crypto;
ALTER FUNCTION auth.password_grant(text, text, text, text) SET search_path = pg_catalog, korvane_crypto;
ALTER FUNCTION auth.create_user(text, text, boolean) SET search_path = pg_catalog, korvane_crypto;

-- The gateway: sign-in and its sessions, the storage rows and the migrations' record.
GRANT USAGE ON SCHEMA auth TO korvane_gateway;
GRANT SELECT ON auth.settings TO korvane_gateway;
GRANT SELECT, INSERT, UPDATE ON auth.users TO korvane_gateway;
GRANT SELECT, INSERT, UPDATE, DELETE ON auth.sessions, auth.access_tokens, auth.refresh_tokens,
    auth.pkce_challenges TO korvane_gateway;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA auth TO korvane_gateway;
GRANT USAGE ON SCHEMA storage TO korvane_gateway;
GRANT SELECT ON storage.buckets TO korvane_gateway;
GRANT SELECT, INSERT, UPDATE, DELETE ON storage.objects, storage.signed_links TO korvane_gateway;
GRANT USAGE ON SCHEMA korvane_meta TO korvane_gateway;
GRANT SELECT ON korvane_meta.migrations TO korvane_gateway;

-- Procedures check stored objects of the caller's own folder.
ALTER TABLE storage.objects ENABLE ROW LEVEL SECURITY;
CREATE POLICY korvane_objects_gateway ON storage.objects TO korvane_gateway USING (true) WITH CHECK (true);
CREATE POLICY korvane_objects_own_folder ON storage.objects FOR SELECT TO korvane_authenticated
    USING (split_part(name, '/', 1) = public.korvane_auth_uid()::text);
GRANT SELECT (bucket_id, name, owner, byte_length, sha256, content_type, created_at, updated_at)
    ON storage.objects TO korvane_authenticated;

-- Row security for the procedures that now run as the caller: each owner reads and writes
-- only its own rows.
CREATE POLICY korvane_project_backups_insert ON public.korvane_project_backups
    FOR INSERT WITH CHECK (user_id = public.korvane_auth_uid());
CREATE POLICY korvane_project_heads_insert ON public.korvane_project_heads
    FOR INSERT WITH CHECK (user_id = public.korvane_auth_uid());
CREATE POLICY korvane_project_heads_update ON public.korvane_project_heads
    FOR UPDATE USING (user_id = public.korvane_auth_uid()) WITH CHECK (user_id = public.korvane_auth_uid());
CREATE POLICY korvane_cloud_archive_items_insert ON public.korvane_cloud_archive_items
    FOR INSERT WITH CHECK (user_id = public.korvane_auth_uid());
CREATE POLICY korvane_cloud_archive_items_delete ON public.korvane_cloud_archive_items
    FOR DELETE USING (user_id = public.korvane_auth_uid());
CREATE POLICY korvane_project_lifecycles_owner ON public.korvane_project_lifecycles
    USING (user_id = public.korvane_auth_uid()) WITH CHECK (user_id = public.korvane_auth_uid());
CREATE POLICY korvane_sync_generations_owner ON public.korvane_sync_generations
    FOR SELECT USING (user_id = public.korvane_auth_uid());
CREATE POLICY korvane_folder_archives_insert ON public.korvane_folder_archives
    FOR INSERT WITH CHECK (user_id = public.korvane_auth_uid());
CREATE POLICY korvane_folder_archives_delete ON public.korvane_folder_archives
    FOR DELETE USING (user_id = public.korvane_auth_uid());
CREATE POLICY korvane_structure_acks_insert ON public.korvane_structure_acks
    FOR INSERT WITH CHECK (user_id = public.korvane_auth_uid());
CREATE POLICY korvane_structure_acks_update ON public.korvane_structure_acks
    FOR UPDATE USING (user_id = public.korvane_auth_uid()) WITH CHECK (user_id = public.korvane_auth_uid());
CREATE POLICY korvane_structure_links_insert ON public.korvane_structure_links
    FOR INSERT WITH CHECK (user_id = public.korvane_auth_uid());
CREATE POLICY korvane_structure_links_update ON public.korvane_structure_links
    FOR UPDATE USING (user_id = public.korvane_auth_uid()) WITH CHECK (user_id = public.korvane_auth_uid());
CREATE POLICY korvane_structure_links_delete ON public.korvane_structure_links
    FOR DELETE USING (user_id = public.korvane_auth_uid());
CREATE POLICY korvane_project_previews_insert ON public.korvane_project_previews
    FOR INSERT WITH CHECK (user_id = public.korvane_auth_uid());
CREATE POLICY korvane_project_previews_update ON public.korvane_project_previews
    FOR UPDATE USING (user_id = public.korvane_auth_uid()) WITH CHECK (user_id = public.korvane_auth_uid());
CREATE POLICY korvane_project_card_images_insert ON public.korvane_project_card_images
    FOR INSERT WITH CHECK (user_id = public.korvane_auth_uid());
CREATE POLICY korvane_project_card_images_update ON public.korvane_project_card_images
    FOR UPDATE USING (user_id = public.korvane_auth_uid()) WITH CHECK (user_id = public.korvane_auth_uid());
CREATE POLICY korvane_capture_move_requests_owner ON public.korvane_capture_move_requests
    USING (user_id = public.korvane_auth_uid()) WITH CHECK (user_id = public.korvane_auth_uid());
CREATE POLICY korvane_review_registrations_owner ON public.korvane_review_registrations
    USING (owner_id = public.korvane_auth_uid()) WITH CHECK (owner_id = public.korvane_auth_uid());
CREATE POLICY korvane_review_contexts_owner ON public.korvane_review_contexts
    USING (owner_id = public.korvane_auth_uid()) WITH CHECK (owner_id = public.korvane_auth_uid());

GRANT SELECT, INSERT ON public.korvane_project_backups TO korvane_authenticated;
GRANT SELECT, INSERT, UPDATE ON public.korvane_project_heads TO korvane_authenticated;
GRANT SELECT, INSERT, DELETE ON public.korvane_cloud_archive_items TO korvane_authenticated;
GRANT SELECT, INSERT, UPDATE ON public.korvane_project_lifecycles TO korvane_authenticated;
GRANT SELECT ON public.korvane_sync_generations TO korvane_authenticated;
GRANT SELECT, INSERT, DELETE ON public.korvane_folder_archives TO korvane_authenticated;
GRANT SELECT ON public.korvane_structure_snapshots TO korvane_authenticated;
GRANT SELECT, INSERT, UPDATE ON public.korvane_structure_acks TO korvane_authenticated;
GRANT SELECT, INSERT, UPDATE, DELETE ON public.korvane_structure_links TO korvane_authenticated;
GRANT SELECT, INSERT, UPDATE ON public.korvane_project_previews, public.korvane_project_card_images
    TO korvane_authenticated;
GRANT SELECT, INSERT ON public.korvane_capture_move_requests, public.korvane_review_registrations,
    public.korvane_review_contexts TO korvane_authenticated;

-- Owner-only procedures run as the caller.
ALTER FUNCTION public.korvane_sync_catalog_v1(bigint) SECURITY INVOKER;
ALTER FUNCTION public.korvane_sync_history_v1(text, timestamptz, uuid, integer) SECURITY INVOKER;
ALTER FUNCTION public.set_korvane_viewer_archive_item(text, text, text, boolean) SECURITY INVOKER;
ALTER FUNCTION public.korvane_project_lifecycle_snapshot() SECURITY INVOKER;
ALTER FUNCTION public.korvane_project_lifecycle_mutate(text, text, text, bigint, boolean) SECURITY INVOKER;
ALTER FUNCTION public.korvane_project_trash(text, text, bigint) SECURITY INVOKER;
ALTER FUNCTION public.korvane_project_restore(text, text, bigint) SECURITY INVOKER;
ALTER FUNCTION public.korvane_project_archive_set(text, text, bigint, boolean) SECURITY INVOKER;
ALTER FUNCTION public.korvane_folder_archive_list(uuid, text, uuid) SECURITY INVOKER;
ALTER FUNCTION public.korvane_folder_archive_set(uuid, text, text, boolean, text) SECURITY INVOKER;
ALTER FUNCTION public.korvane_structure_get(uuid, text, uuid, bigint) SECURITY INVOKER;
ALTER FUNCTION public.korvane_structure_ack(text, bigint, text, text) SECURITY INVOKER;
ALTER FUNCTION public.publish_korvane_viewer_revision(text, text, text, text, bigint, text,
    timestamptz, text, text, text) SECURITY INVOKER;
ALTER FUNCTION public.korvane_object_matches(text, bigint, text) SECURITY INVOKER;
ALTER FUNCTION public.list_korvane_project_previews() SECURITY INVOKER;
ALTER FUNCTION public.publish_korvane_viewer_preview(uuid, text, text, text, bigint, text, text,
    integer, integer, integer, integer) SECURITY INVOKER;
ALTER FUNCTION public.list_korvane_project_card_images() SECURITY INVOKER;
ALTER FUNCTION public.set_korvane_viewer_card_image(text, uuid, text, text, text, bigint, text, text,
    integer, integer, integer, bigint) SECURITY INVOKER;
ALTER FUNCTION public.clear_korvane_viewer_card_image(text, bigint) SECURITY INVOKER;
ALTER FUNCTION public.korvane_capture_move_side_check(uuid, jsonb, boolean) SECURITY INVOKER;
ALTER FUNCTION public.korvane_capture_move_apply_side(uuid, jsonb) SECURITY INVOKER;
ALTER FUNCTION public.publish_korvane_viewer_capture_move(text, jsonb, jsonb, jsonb) SECURITY INVOKER;
ALTER FUNCTION public.korvane_review_owner_snapshot(uuid, text, text, text) SECURITY INVOKER;
ALTER FUNCTION public.korvane_review_register_context(text, text, jsonb) SECURITY INVOKER;
ALTER FUNCTION public.korvane_review_load(text, text, text, text, text) SECURITY INVOKER;

-- The helpers they call: run as the caller, never offered as API calls.
GRANT EXECUTE ON FUNCTION
    public.korvane_lifecycle_row(uuid, public.korvane_project_heads, public.korvane_project_lifecycles, text),
    public.korvane_project_lifecycle_mutate(text, text, text, bigint, boolean),
    public.korvane_require_own_scope(uuid, uuid),
    public.korvane_folder_archive_snapshot(uuid, text, text),
    public.korvane_structure_health(public.korvane_structure_links),
    public.korvane_live_refuse(integer, text, text),
    public.korvane_live_text(jsonb, text, text, boolean),
    public.korvane_live_attestation(jsonb),
    public.korvane_live_room_mappings(jsonb),
    public.korvane_live_confirm(public.korvane_structure_links, text),
    public.korvane_live_store(public.korvane_structure_links),
    public.korvane_live_connection(uuid, text, jsonb),
    public.korvane_live_retarget(uuid, jsonb),
    public.korvane_live_retargeted(public.korvane_structure_links, jsonb),
    public.korvane_live_structure(uuid, jsonb),
    public.korvane_object_matches(text, bigint, text),
    public.korvane_card_image_lock(uuid, text, bigint),
    public.korvane_capture_move_side_check(uuid, jsonb, boolean),
    public.korvane_capture_move_apply_side(uuid, jsonb),
    public.korvane_review_owner_snapshot(uuid, text, text, text)
    TO korvane_helpers;

-- The gateway's live-structure function runs as the signed-in caller, who may act only for
-- itself.
CREATE OR REPLACE FUNCTION public.korvane_live_structure(p_user uuid, p_body jsonb) RETURNS jsonb
    LANGUAGE plpgsql
    SET search_path = pg_catalog, public
    AS $$
DECLARE
    v_action text := p_body ->> 'action';
BEGIN
    IF p_user IS NULL OR p_user IS DISTINCT FROM public.korvane_auth_uid() THEN
        PERFORM public.korvane_live_refuse(401, 'unauthorized', 'sign_in_required');
    END IF;
    IF jsonb_typeof(p_body -> 'action') IS DISTINCT FROM 'string' THEN
        PERFORM public.korvane_live_refuse(400, 'invalid_request', 'missing_action');
    END IF;
    IF v_action IN ('bind', 'connection_health', 'disconnect') THEN
        RETURN public.korvane_live_connection(p_user, v_action, p_body);
    ELSIF v_action = 'retarget' THEN
        RETURN public.korvane_live_retarget(p_user, p_body);
    END IF;
    PERFORM public.korvane_live_refuse(400, 'invalid_request', 'unknown_action');
    RETURN NULL;
END
$$;

-- What still reads across owners runs as korvane_definer, with its search path fixed.
GRANT EXECUTE ON FUNCTION public.korvane_auth_uid() TO korvane_definer;
GRANT SELECT ON public.korvane_admins, public.korvane_teams, public.korvane_team_members,
    public.korvane_team_project_shares, public.korvane_project_heads, public.korvane_project_backups,
    public.korvane_cloud_archive_items, public.korvane_project_previews,
    public.korvane_project_card_images TO korvane_definer;
GRANT SELECT, INSERT, UPDATE ON public.korvane_sync_generations TO korvane_definer;
ALTER FUNCTION public.korvane_viewer_admin_status() OWNER TO korvane_definer;
ALTER FUNCTION public.korvane_sync_touch(uuid) OWNER TO korvane_definer;
ALTER FUNCTION public.korvane_sync_changed() OWNER TO korvane_definer;
ALTER FUNCTION public.korvane_team_current_share(uuid, uuid, uuid, text) OWNER TO korvane_definer;
ALTER FUNCTION public.korvane_team_shared_project(uuid, uuid, uuid, text) OWNER TO korvane_definer;
ALTER FUNCTION public.viewer_team_resolve_project(uuid, uuid, text) OWNER TO korvane_definer;
ALTER FUNCTION public.viewer_team_project_preview(uuid, uuid, text) OWNER TO korvane_definer;
ALTER FUNCTION storage.korvane_team_can_read(text) OWNER TO korvane_definer;
