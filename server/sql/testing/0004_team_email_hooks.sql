-- The gateway's test hook sets the team invitation e-mail sender's state.
GRANT SELECT, UPDATE ON public.korvane_team_email_sender TO korvane_gateway;
CREATE POLICY korvane_team_email_sender_test_hooks ON public.korvane_team_email_sender
    TO korvane_gateway USING (true) WITH CHECK (true);
