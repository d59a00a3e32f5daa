// Whether the plan chat is open to the user, from the usage record.
import { useQuery } from '@tanstack/react-query';
import { useAuth } from '../auth/AuthProvider';
import { fetchUsage, type Usage } from './plansApi';

export interface PlanChatAvailability {
  available: boolean;
  byDefault: boolean;
  readable: boolean;
  studioOnly: boolean;
  ready: boolean;
}

export function availabilityOf(usage: Usage | undefined, failed: boolean): PlanChatAvailability {
  const available = usage?.plan_chat_available === true;
  const byDefault = typeof usage?.plan_chat_default === 'boolean' ? usage.plan_chat_default : available;
  const readable = typeof usage?.plan_chat_readable === 'boolean' ? usage.plan_chat_readable : available;
  return { available, byDefault, readable, studioOnly: !!usage && readable && !available, ready: !!usage || failed };
}

export const USAGE_KEY = ['user-usage'] as const;

export function usePlanChatAvailability(): PlanChatAvailability {
  const { user } = useAuth();
  const usage = useQuery({ queryKey: USAGE_KEY, queryFn: fetchUsage, enabled: !!user, staleTime: 60_000, retry: false });
  return availabilityOf(usage.data, usage.isError);
}
