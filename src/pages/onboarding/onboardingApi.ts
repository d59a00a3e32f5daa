// Calls of the onboarding questionnaire.
import { api, apiPath, seg } from '../../lib/api';
import type { Answers } from './steps';

export const fetchOnboarding = () => api.get<Record<string, unknown>>('/users/onboarding/');
export const saveAnswer = (question: string, answer: string) => api.post('/users/onboarding/answer/', { question, answer });

export async function usernameAvailable(name: string): Promise<boolean | null> {
  try {
    const answer = await api.get<{ available?: unknown }>(apiPath`/users/check-username/${seg.username(name)}/`);
    return typeof answer?.available === 'boolean' ? answer.available : null;
  } catch {
    return null;
  }
}

export const selectAvatar = (n: number) => api.post('/users/select-avatar/', { avatar_number: n });

export function completeOnboarding(answers: Answers, username?: string) {
  return api.post<{ user?: unknown }>('/users/onboarding/complete/', {
    ...(username !== undefined ? { username } : {}),
    terms_accepted: true,
    answers,
  });
}
