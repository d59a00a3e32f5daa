// The question card's model: structured questions asked one at a time, their defaults,
// and the answers object handed to the agent.

export interface QuestionOption {
  label: string;
  description?: string;
}

export interface StructuredQuestion {
  question: string;
  header?: string;
  default?: string;
  multiSelect?: boolean;
  options: QuestionOption[];
}

export function structuredQuestions(metadata: Record<string, unknown> | undefined): StructuredQuestion[] {
  const pending = metadata?.pending_question as { questions?: unknown } | undefined;
  const list = Array.isArray(pending?.questions) ? pending.questions : [];
  return list
    .filter(
      (q): q is Record<string, unknown> =>
        Boolean(q) && typeof q === 'object' && typeof (q as { question?: unknown }).question === 'string',
    )
    .map((q) => ({
      question: q.question as string,
      header: typeof q.header === 'string' ? q.header : undefined,
      default: typeof q.default === 'string' ? q.default : undefined,
      multiSelect: q.multiSelect === true,
      options: (Array.isArray(q.options) ? q.options : [])
        .map((o): QuestionOption | null =>
          typeof o === 'string'
            ? { label: o }
            : o && typeof o === 'object' && typeof (o as QuestionOption).label === 'string'
              ? (o as QuestionOption)
              : null,
        )
        .filter((o): o is QuestionOption => o !== null),
    }));
}

export function plainOptions(metadata: Record<string, unknown> | undefined): string[] {
  const options = metadata?.options;
  return Array.isArray(options) ? options.filter((o): o is string => typeof o === 'string') : [];
}

export const questionKey = (q: StructuredQuestion) => q.header || q.question;

/** Answers preselected from the questions' defaults. */
export const defaultAnswers = (qs: readonly StructuredQuestion[]) => qs.map((q) => q.default ?? '');

export function answersObject(qs: readonly StructuredQuestion[], answers: readonly string[]): Record<string, string> {
  return Object.fromEntries(qs.map((q, i) => [questionKey(q), answers[i] ?? '']));
}

/** Multi-select answers are kept as a comma-separated list. */
export function toggleChoice(current: string, label: string, multi: boolean): string {
  if (!multi) return label;
  const parts = current.split(', ').filter(Boolean);
  return (parts.includes(label) ? parts.filter((p) => p !== label) : [...parts, label]).join(', ');
}
