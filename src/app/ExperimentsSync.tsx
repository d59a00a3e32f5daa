// Once the session has loaded, and whenever the signed-in user changes: the server's
// assignments, then the page's own assignments reported. Address overrides at start.
// The load goes through the query cache, so a screen asking for a variant meanwhile
// waits for the same request instead of sending its own.
import { useQueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';
import { useAuth } from '../auth/AuthProvider';
import { applyAbFromAddress, installAbGlobal, registerAssignments } from '../lib/experiments/experiments';
import { serverAssignmentsQuery } from '../lib/experiments/useExperiment';

export function ExperimentsSync() {
  const { loading, user } = useAuth();
  const queries = useQueryClient();
  const userId = user?.id ?? null;
  useEffect(() => {
    applyAbFromAddress();
    installAbGlobal();
  }, []);
  useEffect(() => {
    if (loading) return;
    let live = true;
    void queries
      // Loaded for the whole session, not by the page: prerender readiness leaves it out.
      .fetchQuery({ ...serverAssignmentsQuery(userId), meta: { sessionWide: true } })
      .catch(() => undefined)
      .finally(() => {
        if (live) registerAssignments(userId);
      });
    return () => {
      live = false;
    };
  }, [loading, userId, queries]);
  return null;
}
