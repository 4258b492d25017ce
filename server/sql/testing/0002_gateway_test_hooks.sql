-- What the gateway's test hooks write beyond the gateway's own rights: administrators and the
-- sign-in settings.
GRANT INSERT ON public.korvane_admins TO korvane_gateway;
CREATE POLICY korvane_admins_test_hooks ON public.korvane_admins FOR INSERT TO korvane_gateway WITH CHECK (true);
GRANT UPDATE ON auth.settings TO korvane_gateway;
