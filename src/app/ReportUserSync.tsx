// Keeps the user attached to error reports in step with the session.
import { useEffect } from 'react';
import { useAuth } from '../auth/AuthProvider';
import { setReportUser } from '../lib/errorReporting';

export function ReportUserSync() {
  const { user } = useAuth();
  useEffect(() => {
    setReportUser(user ? { id: String(user.id), username: user.username } : null);
  }, [user]);
  return null;
}
