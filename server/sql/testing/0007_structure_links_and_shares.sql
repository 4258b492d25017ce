-- Seeds what the sibling link's tests start from: a live link the sibling has confirmed, at a
-- control epoch of the test's choosing, and a project an owner shares with a member through a
-- team of its own. Test clusters only; set-up runs them as the superuser.
CREATE FUNCTION public.korvane_test_seed_live_link(p_owner uuid, p_project text, p_connection text,
        p_company text, p_source text, p_epoch bigint, p_mappings jsonb DEFAULT '{}'::jsonb)
        RETURNS void
    LANGUAGE sql
    AS $$
        INSERT INTO public.korvane_structure_links (user_id, project_id, connection_id, company_id,
            source_project_id, room_mappings, control_epoch, acknowledged_epoch, desired_enabled,
            source_enabled, source_control_epoch)
        VALUES (p_owner, p_project, p_connection, p_company, p_source, p_mappings, p_epoch, p_epoch,
            true, true, p_epoch)
    $$;
REVOKE EXECUTE ON FUNCTION public.korvane_test_seed_live_link(uuid, text, text, text, text, bigint, jsonb)
    FROM PUBLIC;

-- A new team of the owner and the member, sharing the owner's project with the member from
-- now on; gives the team's id.
CREATE FUNCTION public.korvane_test_share_project(p_team_name text, p_owner uuid, p_member uuid,
        p_project text) RETURNS uuid
    LANGUAGE plpgsql
    AS $$
DECLARE
    v_team uuid;
BEGIN
    INSERT INTO public.korvane_teams (name) VALUES (p_team_name) RETURNING id INTO v_team;
    INSERT INTO public.korvane_team_members (team_id, user_id, role)
        VALUES (v_team, p_owner, 'owner'), (v_team, p_member, 'member');
    INSERT INTO public.korvane_team_project_shares (team_id, owner_id, project_id)
        VALUES (v_team, p_owner, p_project);
    INSERT INTO public.korvane_team_grants (team_id, user_id, owner_id, project_id)
        VALUES (v_team, p_member, p_owner, p_project);
    RETURN v_team;
END
$$;
REVOKE EXECUTE ON FUNCTION public.korvane_test_share_project(text, uuid, uuid, text) FROM PUBLIC;
