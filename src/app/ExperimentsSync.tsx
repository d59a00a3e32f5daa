// Once the session has loaded, and whenever the signed-in user changes: the server's
// assignments, then the page's own assignments reported. Address overrides at start.
import { useEffect } from 'react';
import { useAuth } from '../auth/AuthProvider';
import { applyAbFromAddress, installAbGlobal, registerAssignments } from '../lib/experiments/experiments';
import { loadServerAssignments } from '../lib/experiments/useExperiment';

export function ExperimentsSync() {
  const { loading, user } = useAuth();
  const userId = user?.id ?? null;
  useEffect(() => {
    applyAbFromAddress();
    installAbGlobal();
  }, []);
  useEffect(() => {
    if (loading) return;
    let live = true;
    void loadServerAssignments(userId)
      .catch(() => undefined)
      .finally(() => {
        if (live) registerAssignments(userId);
      });
    return () => {
      live = false;
    };
  }, [loading, userId]);
  return null;
}
